// Relay wire protocol: exact written bytes, the two-pass reading, raw data and
// the error descriptions with their positions.
#include <gtest/gtest.h>

#include <limits>

#include "relay/protocol.hpp"

namespace relay {
namespace {

// Checks both directions with one table: each message must give exactly these bytes, and parsing
// the bytes must give an equal message again.
TEST(ProtocolWrite, ClientMessagesExactBytes) {
  const std::pair<ClientMsg, std::string_view> cases[] = {
      {{ClientMsg::Hello{"Zoé \"Z\" \\ / \x01\b\t\n\f\r\x1f\x7f"}},
       R"({"t":"hello","name":"Zoé \"Z\" \\ / \u0001\b\t\n\f\r\u001f)" "\x7f" R"("})"},
      {{ClientMsg::List{}}, R"({"t":"list"})"},
      {{ClientMsg::Create{"salon", std::nullopt, true}},
       R"({"t":"create","room":"salon","password":null,"public":true})"},
      {{ClientMsg::Create{"salon", "mdp", false}},
       R"({"t":"create","room":"salon","password":"mdp","public":false})"},
      {{ClientMsg::Join{"salon", std::nullopt}}, R"({"t":"join","room":"salon","password":null})"},
      {{ClientMsg::Leave{}}, R"({"t":"leave"})"},
      {{ClientMsg::Msg{R"({"k":"shot", "v" : [1.50]})", std::nullopt}},
       R"({"t":"msg","data":{"k":"shot", "v" : [1.50]}})"},
      {{ClientMsg::Msg{"null", std::numeric_limits<std::uint64_t>::max()}},
       R"({"t":"msg","data":null,"to":18446744073709551615})"},
      {{ClientMsg::Ping{}}, R"({"t":"ping"})"},
  };
  for (const auto& [msg, bytes] : cases) {
    EXPECT_EQ(msg.to_json(), bytes);
    // Parsing back also shows that the null written for a missing password reads as no password,
    // not as an empty one.
    auto back = ClientMsg::parse(bytes);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, msg) << bytes;
  }
}

TEST(ProtocolWrite, ServerMessagesExactBytes) {
  const std::pair<ServerMsg, std::string_view> cases[] = {
      {{ServerMsg::Welcome{1}}, R"({"t":"welcome","id":1})"},
      {{ServerMsg::Rooms{}}, R"({"t":"rooms","rooms":[]})"},
      {{ServerMsg::Rooms{{{"Été", 3, true}, {"b", 1, false}}}},
       R"({"t":"rooms","rooms":[{"name":"Été","peers":3,"locked":true},{"name":"b","peers":1,"locked":false}]})"},
      {{ServerMsg::Joined{"r", 2, 1, {{1, "A"}, {2, "joueur 2"}}}},
       R"({"t":"joined","room":"r","you":2,"host":1,"peers":[{"id":1,"name":"A"},{"id":2,"name":"joueur 2"}]})"},
      {{ServerMsg::PeerJoined{18446744073709551615u, "Ω"}},
       R"({"t":"peer_joined","id":18446744073709551615,"name":"Ω"})"},
      {{ServerMsg::PeerLeft{7}}, R"({"t":"peer_left","id":7})"},
      {{ServerMsg::Host{0}}, R"({"t":"host","id":0})"},
      {{ServerMsg::Msg{5, R"([ 1, {"a" : "\u00e9"} ])"}}, R"({"t":"msg","from":5,"data":[ 1, {"a" : "\u00e9"} ]})"},
      {{ServerMsg::Error{"relais complet"}}, R"({"t":"error","msg":"relais complet"})"},
  };
  for (const auto& [msg, bytes] : cases) {
    EXPECT_EQ(msg.to_json(), bytes);
    auto back = ServerMsg::parse(bytes);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, msg) << bytes;
  }
}

TEST(ProtocolRead, AcceptedClientForms) {
  const std::pair<std::string_view, ClientMsg> cases[] = {
      // Keys in any order, unknown keys (repeated too), escapes in strings.
      {R"({"name":"\u00c9lodie \ud83c\udfcc","x":1,"x":[{}],"t":"hello"})", {ClientMsg::Hello{"Élodie 🏌"}}},
      {R"({"t":"list","room":5,"t2":null})", {ClientMsg::List{}}},
      {R"({"t":"create","room":"a","public":false})", {ClientMsg::Create{"a", std::nullopt, false}}},
      {R"({"t":"join","room":"a","password":null})", {ClientMsg::Join{"a", std::nullopt}}},
      {R"({"t":"join","room":"a","password":""})", {ClientMsg::Join{"a", ""}}},
      // `data` keeps its inner white space, not the white space around it.
      {"{\"t\":\"msg\",\"data\":  {\"a\" : [1 ,2]}\t, \"to\":null}", {ClientMsg::Msg{"{\"a\" : [1 ,2]}", std::nullopt}}},
      {R"({"to":3,"data":"x","t":"msg","zz":{"t":1}})", {ClientMsg::Msg{R"("x")", 3}}},
      {" \t{\"t\":\"ping\"}\r\n", {ClientMsg::Ping{}}},
  };
  for (const auto& [text, msg] : cases) {
    auto got = ClientMsg::parse(text);
    ASSERT_TRUE(got) << text << " : " << got.error().text();
    EXPECT_EQ(*got, msg) << text;
  }
}

// The nesting limit applies to values that are parsed or skipped, not to `data`, which is kept as
// raw text. The same 200 arrays therefore pass under `data` and fail under an unknown key.
TEST(ProtocolRead, DeepDataIsForwardedButDeepFieldsFail) {
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  auto msg = ClientMsg::parse(R"({"t":"msg","data":)" + deep + "}");
  ASSERT_TRUE(msg) << msg.error().text();
  EXPECT_EQ(std::get<ClientMsg::Msg>(msg->kind).data, deep);

  auto create = ClientMsg::parse(R"({"t":"create","room":"a","public":true,"extra":)" + deep + "}");
  ASSERT_FALSE(create);
  // `description` holds the message alone; text() adds the line and column.
  EXPECT_EQ(create.error().description, "recursion limit exceeded");

  // 127 levels counting the message object are fine, 128 are not.
  const auto nest = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  // 126 arrays plus the enclosing object make 127 levels. One more array fails, even though `x` is
  // an unknown key whose value is not kept.
  EXPECT_TRUE(ClientMsg::parse(R"({"t":"ping","x":)" + nest(126) + "}"));
  EXPECT_FALSE(ClientMsg::parse(R"({"t":"ping","x":)" + nest(127) + "}"));
}

// These texts reach players after "message invalide : ", so a change of wording or position is
// visible on the wire.
TEST(ProtocolRead, ClientErrorTexts) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"t":"create","room":"a","password":null})", "missing field `public` at line 1 column 41"},
      {R"({"t":"hello"})", "missing field `name` at line 1 column 13"},
      {R"({"room":"a"})", "missing field `t` at line 1 column 12"},
      {R"({"t":"hello","t":"hello","name":"a"})", "duplicate field `t` at line 1 column 16"},
      {R"({"t":"msg","data":1,"data":2})", "duplicate field `data` at line 1 column 26"},
      {R"({"t":"Hello","name":"x"})",
       "unknown variant `Hello`, expected one of `hello`, `list`, `create`, `join`, `leave`, `msg`, `ping` at line 1 column 24"},
      {"5", "invalid type: integer `5`, expected struct Head at line 1 column 1"},
      {R"("hello")", "invalid type: string \"hello\", expected struct Head at line 1 column 7"},
      {"true", "invalid type: boolean `true`, expected struct Head at line 1 column 4"},
      {"null", "invalid type: null, expected struct Head at line 1 column 4"},
      // The positional array form is not accepted: no part of the system writes it.
      {R"(["hello","x"])", "invalid type: sequence, expected struct Head at line 1 column 0"},
      {R"({"t":"ping"}{"t":"ping"})", "trailing characters at line 1 column 13"},
      {R"({"t":"msg","data":1,"to":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 27"},
      {R"({"t":"msg","data":1,"to":2.0})", "invalid type: floating point `2.0`, expected u64 at line 1 column 28"},
      {R"({"t":"msg","data":1,"to":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 45"},
      {R"({"t":"msg","to":1})", "missing field `data` at line 1 column 18"},
      {R"({"t":"hello","name":null})", "invalid type: null, expected a string at line 1 column 24"},
      {R"({"t":"create","room":"a","public":"oui"})", "invalid type: string \"oui\", expected a boolean at line 1 column 39"},
      {R"({"t":7})", "invalid type: integer `7`, expected a string at line 1 column 6"},
      {R"({"t":"ping",})", "trailing comma at line 1 column 13"},
      {R"({"t":"msg","data":[1,}])", "expected value at line 1 column 22"},
      {"{\"t\":\"hello\",\"name\":\"a\nb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
  };
  for (const auto& [text, error] : cases) {
    auto got = ClientMsg::parse(text);
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error().text(), error) << text;
  }
}

// Reading server messages ignores unknown keys and key order, like the client side, but missing
// fields, wrong types and foreign kinds are refused.
TEST(ProtocolRead, ServerReadingIsLenientOnlyAboutExtraKeys) {
  auto msg = ServerMsg::parse(R"({"data":{"k":"x"},"from":3,"t":"msg","extra":[1]})");
  ASSERT_TRUE(msg);
  // `data` and `from` come before `t` here, so their values must still be available once the kind
  // is known.
  EXPECT_EQ(*msg, (ServerMsg{ServerMsg::Msg{3, R"({"k":"x"})"}}));
  auto joined = ServerMsg::parse(R"({"t":"joined","room":"r","you":2,"host":1,"peers":[{"name":"a","id":1,"x":0}],"y":1})");
  ASSERT_TRUE(joined);
  // The unknown `x` inside a peer entry is dropped as well: the tolerance reaches nested objects,
  // not just the outer one.
  EXPECT_EQ(std::get<ServerMsg::Joined>(joined->kind).peers, (std::vector<PeerInfo>{{1, "a"}}));

  const std::string_view refused[] = {
      R"({"t":"pong"})",                          // no such server kind
      R"({"t":"welcome"})",                       // every field is required
      R"({"t":"rooms","rooms":[{"name":"a","peers":-1,"locked":false}]})",
      R"({"t":"msg","data":1})",
      R"({"t":"hello","name":"a"})",              // a client kind
  };
  for (std::string_view text : refused) EXPECT_FALSE(ServerMsg::parse(text)) << text;
  // A room's peer count is read as usize, so its error names that type, where a client's `to` says
  // u64.
  EXPECT_EQ(ServerMsg::parse(R"({"t":"rooms","rooms":[{"name":"a","peers":-1,"locked":false}]})").error().description,
            "invalid value: integer `-1`, expected usize");
}

}  // namespace
}  // namespace relay
