// Rooms over real connections: raw-TCP and WebSocket peers mixed in one room.
#include <gtest/gtest.h>

#include <thread>

#include "relay/tests/fixture.hpp"

namespace relay::test {
namespace {

class RoomsWire : public ::testing::Test {
 protected:
  BoundAddresses relay = start_relay();
};

TEST_F(RoomsWire, MixedRoomLifecycle) {
  // Ids in order of admission; welcome is the first message.
  Client a(relay, Via::tcp);
  EXPECT_EQ(a.line(), R"({"t":"welcome","id":1})");
  Client b(relay, Via::ws);
  EXPECT_EQ(b.line(), R"({"t":"welcome","id":2})");
  Client c(relay, Via::tcp);
  EXPECT_EQ(c.line(), R"({"t":"welcome","id":3})");

  a.send(R"({"t":"hello","name":"Aline"})");
  b.send(R"({"t":"hello","name":"Benoît"})");
  a.send(R"({"t":"create","room":"  green 18  ","password":null,"public":true})");
  EXPECT_EQ(a.line(), R"({"t":"joined","room":"green 18","you":1,"host":1,"peers":[{"id":1,"name":"Aline"}]})");

  b.send(R"({"t":"join","room":"green 18","password":null})");
  EXPECT_EQ(a.line(), R"({"t":"peer_joined","id":2,"name":"Benoît"})");
  EXPECT_EQ(b.line(),
            R"({"t":"joined","room":"green 18","you":2,"host":1,"peers":[{"id":1,"name":"Aline"},{"id":2,"name":"Benoît"}]})");

  c.send(R"({"t":"list"})");
  EXPECT_EQ(c.line(), R"({"t":"rooms","rooms":[{"name":"green 18","peers":2,"locked":false}]})");
  // No password key at all: no password asked.
  c.send(R"({"t":"join","room":"green 18"})");
  EXPECT_EQ(a.line(), R"({"t":"peer_joined","id":3,"name":"joueur 3"})");
  EXPECT_EQ(b.line(), R"({"t":"peer_joined","id":3,"name":"joueur 3"})");
  EXPECT_EQ(c.line(),
            R"({"t":"joined","room":"green 18","you":3,"host":1,"peers":[{"id":1,"name":"Aline"},{"id":2,"name":"Benoît"},{"id":3,"name":"joueur 3"}]})");

  // A game message from the WebSocket peer reaches everyone, its sender too,
  // with `data` byte for byte.
  const std::string data = R"({ "k" : "shot", "v":[1.50, 2e3, -0, {"n":"\u00e9\"\\"}] , "x":{} })";
  b.send(R"({"data":)" + data + R"(,"t":"msg","to":null})");
  const std::string echo = R"({"t":"msg","from":2,"data":)" + data + "}";
  EXPECT_EQ(a.line(), echo);
  EXPECT_EQ(b.line(), echo);
  EXPECT_EQ(c.line(), echo);

  // `to` routing: only that member; a sender may address itself.
  a.send(R"({"t":"msg","data":[1],"to":2})");
  EXPECT_EQ(b.line(), R"({"t":"msg","from":1,"data":[1]})");
  c.send(R"({"t":"msg","data":"moi","to":3})");
  EXPECT_EQ(c.line(), R"({"t":"msg","from":3,"data":"moi"})");
  // `to` naming no member delivers nothing.
  a.send(R"({"t":"msg","data":0,"to":99})");
  // ping, hello and leave outside a room have no answer.
  c.send(R"({"t":"ping"})");
  a.expect_nothing_pending();
  b.expect_nothing_pending();
  c.expect_nothing_pending();

  // A hello inside a room changes the name without telling anyone.
  c.send(R"({"t":"hello","name":"Chloé"})");

  // The host leaves: peer_left then host, in that order; the leaver hears neither.
  a.send(R"({"t":"leave"})");
  EXPECT_EQ(b.line(), R"({"t":"peer_left","id":1})");
  EXPECT_EQ(b.line(), R"({"t":"host","id":2})");
  EXPECT_EQ(c.line(), R"({"t":"peer_left","id":1})");
  EXPECT_EQ(c.line(), R"({"t":"host","id":2})");
  a.send(R"({"t":"leave"})");
  a.expect_nothing_pending();
  a.send(R"({"t":"msg","data":1})");  // outside a room: dropped
  a.expect_nothing_pending();

  // Rejoining shows the new name of C and puts A last.
  a.send(R"({"t":"join","room":"green 18","password":"peu importe"})");
  EXPECT_EQ(b.line(), R"({"t":"peer_joined","id":1,"name":"Aline"})");
  EXPECT_EQ(c.line(), R"({"t":"peer_joined","id":1,"name":"Aline"})");
  EXPECT_EQ(a.line(),
            R"({"t":"joined","room":"green 18","you":1,"host":2,"peers":[{"id":2,"name":"Benoît"},{"id":3,"name":"Chloé"},{"id":1,"name":"Aline"}]})");

  // The WebSocket host loses its connection: the others hear it left and who hosts now.
  b = Client(relay, Via::tcp);  // drops the old connection
  EXPECT_EQ(c.line(), R"({"t":"peer_left","id":2})");
  EXPECT_EQ(c.line(), R"({"t":"host","id":3})");
  EXPECT_EQ(a.line(), R"({"t":"peer_left","id":2})");
  EXPECT_EQ(a.line(), R"({"t":"host","id":3})");
  EXPECT_EQ(b.line(), R"({"t":"welcome","id":4})");  // ids are not reused

  // The last members leave: the room disappears and its name is free again.
  a.send(R"({"t":"leave"})");
  EXPECT_EQ(c.line(), R"({"t":"peer_left","id":1})");
  c.send(R"({"t":"leave"})");
  c.send(R"({"t":"list"})");
  EXPECT_EQ(c.line(), R"({"t":"rooms","rooms":[]})");
  b.send(R"({"t":"create","room":"green 18","password":"","public":false})");
  EXPECT_EQ(b.line(), R"({"t":"joined","room":"green 18","you":4,"host":4,"peers":[{"id":4,"name":"joueur 4"}]})");
}

TEST_F(RoomsWire, LineBreaksInsideDataCannotForgeLines) {
  Client tcp(relay, Via::tcp);
  tcp.welcome();
  Client ws(relay, Via::ws);
  ws.welcome();
  tcp.send(R"({"t":"create","room":"r","password":null,"public":false})");
  tcp.line();
  ws.send(R"({"t":"join","room":"r","password":null})");
  tcp.line();
  ws.line();
  // Legal JSON white space, but a raw line feed would cut the TCP line and
  // let the sender forge relay messages.
  ws.send("{\"t\":\"msg\",\"data\":[1,\n{\"t\":\"host\",\"id\":99}\r\n,2]}");
  EXPECT_EQ(tcp.line(), R"({"t":"msg","from":2,"data":[1, {"t":"host","id":99}  ,2]})");
  EXPECT_EQ(ws.line(), R"({"t":"msg","from":2,"data":[1, {"t":"host","id":99}  ,2]})");
  tcp.expect_nothing_pending();
}

TEST_F(RoomsWire, EveryRoomErrorText) {
  Client a(relay, Via::tcp);
  a.welcome();
  Client b(relay, Via::ws);
  b.welcome();
  a.send(R"({"t":"create","room":"Salon","password":"clé","public":true})");
  a.line();

  struct Case {
    Client* who;
    std::string send;
    std::string answer;
  };
  const Case cases[] = {
      {&b, R"({"t":"create","room":"Salon","password":null,"public":true})",
       R"({"t":"error","msg":"le salon « Salon » existe déjà ou son nom est vide"})"},
      {&b, R"({"t":"create","room":"   ","password":null,"public":true})",
       R"({"t":"error","msg":"le salon «  » existe déjà ou son nom est vide"})"},
      {&b, R"({"t":"join","room":" Salon","password":"clé"})",
       R"({"t":"error","msg":"salon «  Salon » introuvable"})"},
      {&b, R"({"t":"join","room":"salon","password":"clé"})",
       R"({"t":"error","msg":"salon « salon » introuvable"})"},
      {&a, R"({"t":"join","room":"Salon","password":"clé"})",
       R"({"t":"error","msg":"vous êtes déjà dans ce salon"})"},
      {&b, R"({"t":"join","room":"Salon","password":"CLÉ"})", R"({"t":"error","msg":"mot de passe incorrect"})"},
      {&b, R"({"t":"join","room":"Salon","password":null})", R"({"t":"error","msg":"mot de passe incorrect"})"},
      {&b, R"({"t":"join","room":"Salon"})", R"({"t":"error","msg":"mot de passe incorrect"})"},
      {&b, R"({"t":"join","room":"Salon","password":""})", R"({"t":"error","msg":"mot de passe incorrect"})"},
      {&b, "", R"({"t":"error","msg":"message invalide : EOF while parsing a value at line 1 column 0"})"},
      {&b, R"({"t":"Hello","name":"x"})",
       R"({"t":"error","msg":"message invalide : unknown variant `Hello`, expected one of `hello`, `list`, `create`, `join`, `leave`, `msg`, `ping` at line 1 column 24"})"},
  };
  for (const Case& c : cases) {
    c.who->send(c.send);
    EXPECT_EQ(c.who->line(), c.answer) << c.send;
  }
  b.send(R"({"t":"list"})");
  EXPECT_EQ(b.line(), R"({"t":"rooms","rooms":[{"name":"Salon","peers":1,"locked":true}]})");
}

TEST_F(RoomsWire, ListIsPublicRoomsInByteOrder) {
  std::vector<std::unique_ptr<Client>> hosts;
  const char* names[] = {"zèbre", "Zoulou", "alpha", "caché", "Beta"};
  for (const char* n : names) {
    hosts.push_back(std::make_unique<Client>(relay, hosts.size() % 2 ? Via::ws : Via::tcp));
    hosts.back()->welcome();
    const bool listed = std::string_view(n) != "caché";
    hosts.back()->send(std::string(R"({"t":"create","room":")") + n + R"(","password":)" +
                       (std::string_view(n) == "alpha" ? R"("x")" : "null") +
                       R"(,"public":)" + (listed ? "true" : "false") + "}");
    hosts.back()->line();
  }
  Client joiner(relay, Via::tcp);
  joiner.welcome();
  joiner.send(R"({"t":"join","room":"Beta","password":null})");
  hosts[4]->line();
  joiner.line();
  joiner.send(R"({"t":"list"})");
  EXPECT_EQ(joiner.line(),
            R"({"t":"rooms","rooms":[{"name":"Beta","peers":2,"locked":false},{"name":"Zoulou","peers":1,"locked":false},{"name":"alpha","peers":1,"locked":true},{"name":"zèbre","peers":1,"locked":false}]})");
}

TEST_F(RoomsWire, CreatingWhileHostingTellsTheOldRoomFirst) {
  Client a(relay, Via::ws);
  a.welcome();
  Client b(relay, Via::tcp);
  b.welcome();
  a.send(R"({"t":"create","room":"un","password":null,"public":true})");
  a.line();
  b.send(R"({"t":"join","room":"un","password":null})");
  a.line();
  b.line();
  a.send(R"({"t":"create","room":"deux","password":null,"public":true})");
  EXPECT_EQ(b.line(), R"({"t":"peer_left","id":1})");
  EXPECT_EQ(b.line(), R"({"t":"host","id":2})");
  EXPECT_EQ(a.line(), R"({"t":"joined","room":"deux","you":1,"host":1,"peers":[{"id":1,"name":"joueur 1"}]})");
}

TEST_F(RoomsWire, NamesAreCutAfterDroppingControls) {
  Client a(relay, Via::tcp);
  a.welcome();
  // 40 characters with controls among them: 32 kept, controls dropped first.
  std::string name = "\\u0001";
  for (int i = 0; i < 40; ++i) name += (i % 10 == 0 ? "é" : "n");
  a.send(R"({"t":"hello","name":")" + name + R"("})");
  a.send(R"({"t":"create","room":"\u0007)" + std::string(45, 'r') + R"(\u0085","password":null,"public":false})");
  std::string kept;
  for (int i = 0; i < 32; ++i) kept += (i % 10 == 0 ? "é" : "n");
  EXPECT_EQ(a.line(), R"({"t":"joined","room":")" + std::string(40, 'r') + R"(","you":1,"host":1,"peers":[{"id":1,"name":")" + kept + R"("}]})");
  // A name with nothing visible left is refused; the peer keeps its name.
  for (std::string_view blank : {R"(\u0000\u009f)", R"(  \u200b\u202e\u3000 )", ""}) {
    a.send(R"({"t":"hello","name":")" + std::string(blank) + R"("})");
    EXPECT_EQ(a.line(), R"({"t":"error","msg":"nom de joueur vide : choisissez un nom visible"})") << blank;
  }
  Client b(relay, Via::ws);
  b.welcome();
  b.send(R"({"t":"join","room":")" + std::string(40, 'r') + R"(","password":null})");
  EXPECT_EQ(a.line(), R"({"t":"peer_joined","id":2,"name":"joueur 2"})");
  EXPECT_EQ(b.line(), R"({"t":"joined","room":")" + std::string(40, 'r') +
                          R"(","you":2,"host":1,"peers":[{"id":1,"name":")" + kept + R"("},{"id":2,"name":"joueur 2"}]})");
}

TEST_F(RoomsWire, HiddenCharactersCannotMakeLookAlikeNames) {
  Client a(relay, Via::tcp);
  a.welcome();  // before the other connects: ids follow admission
  Client b(relay, Via::ws);
  b.welcome();
  // Bidirectional controls, zero-width characters, the byte order mark and
  // line separators are dropped from names, blanks trimmed.
  a.send(R"({"t":"hello","name":" \ufeffAl\u200bine\u202e\u2028 "})");
  a.send(R"({"t":"create","room":"\u2066Sa\u200dlon\u2069","password":null,"public":true})");
  EXPECT_EQ(a.line(), R"({"t":"joined","room":"Salon","you":1,"host":1,"peers":[{"id":1,"name":"Aline"}]})");
  const struct {
    std::string_view room;
    std::string answer;
  } creates[] = {
      {R"(Salon\u200b)", R"({"t":"error","msg":"le salon « Salon » existe déjà ou son nom est vide"})"},
      {R"(\ufeffSalon)", R"({"t":"error","msg":"le salon « Salon » existe déjà ou son nom est vide"})"},
      {R"(\u202e\u200c \u2029)", R"({"t":"error","msg":"le salon «  » existe déjà ou son nom est vide"})"},
  };
  for (const auto& c : creates) {
    b.send(R"({"t":"create","room":")" + std::string(c.room) + R"(","password":null,"public":true})");
    EXPECT_EQ(b.line(), c.answer) << c.room;
  }
  b.send(R"({"t":"list"})");
  EXPECT_EQ(b.line(), R"({"t":"rooms","rooms":[{"name":"Salon","peers":1,"locked":false}]})");
}

TEST_F(RoomsWire, FullRoomAndPasswordTries) {
  std::vector<std::unique_ptr<Client>> members;
  for (int i = 0; i < 8; ++i) {
    members.push_back(std::make_unique<Client>(relay, i % 2 ? Via::ws : Via::tcp));
    members.back()->welcome();
    members.back()->send(i == 0 ? R"({"t":"create","room":"r","password":"pw","public":true})"
                                : R"({"t":"join","room":"r","password":"pw"})");
    for (auto& m : members) m->line();  // joined for the newcomer, peer_joined for the others
  }
  Client ninth(relay, Via::tcp);
  ninth.welcome();
  ninth.send(R"({"t":"join","room":"r","password":"pw"})");
  EXPECT_EQ(ninth.line(), R"({"t":"error","msg":"salon complet"})");
  ninth.send(R"({"t":"join","room":"r","password":"faux"})");
  EXPECT_EQ(ninth.line(), R"({"t":"error","msg":"salon complet"})");

  // Ten wrong passwords, then the right one: admitted.
  members.pop_back();
  for (auto& m : members) EXPECT_EQ(m->line(), R"({"t":"peer_left","id":8})");
  for (int i = 0; i < 10; ++i) {
    ninth.send(R"({"t":"join","room":"r","password":"faux"})");
    ASSERT_EQ(ninth.line(), R"({"t":"error","msg":"mot de passe incorrect"})") << i;
  }
  ninth.send(R"({"t":"join","room":"r","password":"pw"})");
  EXPECT_TRUE(ninth.line().starts_with(R"({"t":"joined","room":"r","you":9,"host":1,)"));
}

TEST_F(RoomsWire, EleventhWrongPasswordIsAnsweredThenTheConnectionEnds) {
  Client host(relay, Via::tcp);
  host.welcome();
  host.send(R"({"t":"create","room":"r","password":"pw","public":true})");
  host.line();
  int address = 1;
  for (Via via : {Via::tcp, Via::ws}) {
    // Each from its own address: the address's own count is another matter.
    Client guesser(relay, via, {}, "127.0.8." + std::to_string(address++));
    guesser.welcome();
    for (int i = 0; i < 10; ++i) {
      guesser.send(R"({"t":"join","room":"r","password":"x"})");
      ASSERT_EQ(guesser.line(), R"({"t":"error","msg":"mot de passe incorrect"})") << i;
    }
    // The eleventh, with more lines behind it that the relay will not read:
    // its answer still arrives before the end.
    for (int i = 0; i < 4; ++i) guesser.send(R"({"t":"join","room":"r","password":"x"})");
    EXPECT_EQ(guesser.line(), R"({"t":"error","msg":"mot de passe incorrect"})");
    EXPECT_TRUE(guesser.closed_by_peer());
  }
}

TEST(Passwords, WrongPasswordsFromOneAddressSurviveReconnects) {
  // Before, reconnecting gave ten free guesses again: thousands a second.
  Settings settings;
  settings.limits.address_passwords.first = 5s;  // longer than any reconnect here
  const BoundAddresses relay = start_relay(settings);
  TcpClient host(relay.tcp, "127.0.9.1");
  host.line();
  host.send(R"({"t":"create","room":"r","password":"secret","public":true})");
  host.line();
  {
    TcpClient guesser(relay.tcp, "127.0.9.2");
    guesser.line();
    for (int i = 0; i < 11; ++i) {
      guesser.send(R"({"t":"join","room":"r","password":"x"})");
      ASSERT_EQ(guesser.line(), R"({"t":"error","msg":"mot de passe incorrect"})") << i;
    }
    EXPECT_TRUE(guesser.closed_by_peer());
  }
  // Reconnecting does not start again: the address waits, even with the
  // right password (checking it would tell the guesser it is right).
  TcpClient again(relay.tcp, "127.0.9.2");
  again.line();
  again.send(R"({"t":"join","room":"r","password":"secret"})");
  EXPECT_EQ(again.line(), R"({"t":"error","msg":"trop de mots de passe incorrects : réessayez dans 5 s"})");
  // Another address is not concerned.
  TcpClient player(relay.tcp, "127.0.9.3");
  player.line();
  player.send(R"({"t":"join","room":"r","password":"secret"})");
  EXPECT_TRUE(player.line().starts_with(R"({"t":"joined","room":"r")"));
}

TEST(Passwords, GuessesSpreadOverAddressesSlowDownPerRoom) {
  // Before, an address with no wrong password was never held back: a fresh
  // address per guess gave about a thousand guesses a second.
  Settings settings;
  settings.limits.room_passwords.free_tries = 5;
  settings.limits.room_passwords.first = 1s;
  settings.limits.room_passwords.longest = 1s;
  const BoundAddresses relay = start_relay(settings);
  TcpClient host(relay.tcp, "127.0.10.1");
  host.line();
  host.send(R"({"t":"create","room":"r","password":"secret","public":true})");
  host.line();
  std::vector<std::unique_ptr<TcpClient>> guessers;
  for (int i = 0; i < 6; ++i) {
    guessers.push_back(std::make_unique<TcpClient>(relay.tcp, "127.0.11." + std::to_string(i + 1)));
    guessers.back()->line();
    guessers.back()->send(R"({"t":"join","room":"r","password":"x"})");
    ASSERT_EQ(guessers.back()->line(), R"({"t":"error","msg":"mot de passe incorrect"})");
  }
  // The sixth wrong password closed the room to every address for a while:
  // guesses are not checked, the right password neither.
  const std::string wait = R"({"t":"error","msg":"trop de mots de passe incorrects : réessayez dans 1 s"})";
  TcpClient fresh(relay.tcp, "127.0.11.99");
  fresh.line();
  fresh.send(R"({"t":"join","room":"r","password":"x"})");
  EXPECT_EQ(fresh.line(), wait);
  TcpClient player(relay.tcp, "127.0.10.2");
  player.line();
  // Held back as often as it asks, and never cut for it: nothing was checked.
  for (int i = 0; i < 12; ++i) {
    player.send(R"({"t":"join","room":"r","password":"secret"})");
    ASSERT_EQ(player.line(), wait) << i;
  }
  // Once the wait is over, the player who knows it comes in.
  std::this_thread::sleep_for(1100ms);
  player.send(R"({"t":"join","room":"r","password":"secret"})");
  EXPECT_TRUE(player.line().starts_with(R"({"t":"joined","room":"r")"));
}

}  // namespace
}  // namespace relay::test
