/*
 * Pins the JSON form of the online messages in both directions. Sample messages are written, read
 * back and compared whole, then a few exact texts fix the compact layout that peers exchange.
 * Tables of accepted and refused inputs fix the reader's rules, first for a message on its own and
 * then for the entries nested in a sync log.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/write.hpp"
#include "quorvane/online/msg.hpp"
#include "quorvane/online/tests/net_test_util.hpp"

namespace quorvane::online {
namespace {

// Fields not set here keep their defaults. The numbers are whole, so the equality check after a
// round trip does not hinge on decimal rounding.
NetShot small_shot() {
  NetShot s;
  s.from = {1.0, 2.0, 3.0};
  s.pts = {{0.0f, 1.0f, 2.0f, 3.0f, 0.0f}};
  s.final_pos = {4.0, 5.0, 6.0};
  s.end = ballflight::RestEnd{{4.0, 5.0, 6.0}, ballflight::Lie::Green};
  s.label = "sur le green";
  s.club = "PT";
  s.putt = true;
  return s;
}

// The chat text holds quotes and an accent to exercise escaping, and the sync log nests shot, left
// and act messages so that the recursive form is covered too.
std::vector<NetMsg> one_of_each() {
  PlayerSetup p = testing::net_player("Élodie");
  p.bag = {{"DR", 230.0}};
  p.tee = 1;
  return {
      NetMsg{msg::Roster{{p}, NET_PROTOCOL}},
      NetMsg{msg::Lobby{"Golf du Lac", "Stroke play"}},
      NetMsg{msg::Start{testing::sample_start(2)}},
      NetMsg{msg::Shot{4, small_shot()}},
      NetMsg{msg::Act{5, GameAction{action::Drop{{1.0, 2.0, 3.0}, ballflight::Lie::Rough, 1}}}},
      NetMsg{msg::Chat{"bravo \"à\" tous"}},
      NetMsg{msg::Left{3, 1}},
      NetMsg{msg::Reassign{2, 1}},
      NetMsg{msg::Sync{7, testing::sample_start(1),
                       {LogEntry{2, NetMsg{msg::Shot{0, small_shot()}}}, LogEntry{0, NetMsg{msg::Left{2, 1}}},
                        LogEntry{1, NetMsg{msg::Act{1, GameAction{action::Concede{}}}}}}}},
  };
}

TEST(NetMsg, EveryKindRoundTrips) {
  for (const auto& m : one_of_each()) {
    const std::string text = m.serialize();
    // The tag table is indexed by the variant's alternative, so both must stay in the same order.
    // The check also requires "k" to be the first key written.
    EXPECT_TRUE(text.starts_with(std::string(R"({"k":")") + std::string(NET_MSG_TAGS[m.kind.index()]) + "\""))
        << text;
    auto back = NetMsg::parse(text);
    ASSERT_TRUE(back) << text << " : " << back.error().text();
    EXPECT_EQ(*back, m) << text;
  }
}

TEST(NetMsg, CompactForms) {
  // The id is 2^64 - 1, which a detour through a double would round, so it must be written as an
  // integer.
  EXPECT_EQ((NetMsg{msg::Reassign{2, 18446744073709551615ull}}.serialize()),
            R"({"k":"reassign","owner":2,"to":18446744073709551615})");
  // Accents stay as raw UTF-8; the newline is escaped.
  EXPECT_EQ((NetMsg{msg::Chat{"é\n"}}.serialize()), "{\"k\":\"chat\",\"text\":\"é\\n\"}");
  // An action without data is a bare string, whereas one with data is an object with a single key,
  // such as {"Choose":3} further down.
  EXPECT_EQ((NetMsg{msg::Act{0, GameAction{action::Quorvane{}}}}.serialize()), R"({"k":"act","seq":0,"action":"Quorvane"})");
  const std::string start = NetMsg{msg::Start{testing::sample_start(1)}}.serialize();
  // A start message puts the record's fields directly beside "k", while a sync nests the same
  // record under "start".
  EXPECT_TRUE(start.starts_with(R"({"k":"start","protocol":2,"build":"0.4.0",)")) << start;
  EXPECT_NE(start.find(R"(,"settings":{"game":)"), std::string::npos);
  const std::string sync = NetMsg{msg::Sync{9, testing::sample_start(1), {}}}.serialize();
  EXPECT_TRUE(sync.starts_with(R"({"k":"sync","to":9,"start":{"protocol":2,)")) << sync;
  EXPECT_TRUE(sync.ends_with(R"(,"log":[]})")) << sync;
  const std::string with_log =
      NetMsg{msg::Sync{9, testing::sample_start(1), {LogEntry{0, NetMsg{msg::Left{2, 1}}}}}}.serialize();
  EXPECT_TRUE(with_log.ends_with(R"("log":[{"from":0,"msg":{"k":"left","id":2,"to":1}}]})")) << with_log;
}

TEST(NetMsg, ReadingRules) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Key order is free and unknown keys are ignored, but a repeated known key is refused even when
  // both values agree. Tags are case-sensitive. A seq must be a plain integer that fits 32 bits:
  // 4294967295 passes, 4294967296 does not, and neither does 2.0. Ids use the full unsigned 64-bit
  // range.
  const Case cases[] = {
      {R"({"text":"salut","k":"chat"})", true},
      {R"( {"k":"chat","text":"salut","extra":[1,2]} )", true},
      {R"({"k":"chat"})", false},
      {R"({"k":"Chat","text":"x"})", false},
      {R"({"k":"chat","k":"chat","text":"x"})", false},
      {R"({"k":"chat","text":"x","text":"y"})", false},
      {R"({"text":"x"})", false},
      {R"({"k":3,"text":"x"})", false},
      {R"(["chat","x"])", false},
      {R"({"k":"chat","text":"x"} {})", false},
      {R"({"k":"left","id":2})", false},
      {R"({"k":"act","seq":-1,"action":"Rehit"})", false},
      {R"({"k":"act","seq":4294967296,"action":"Rehit"})", false},
      {R"({"k":"act","seq":2.0,"action":"Rehit"})", false},
      {R"({"k":"act","seq":"2","action":"Rehit"})", false},
      {R"({"k":"act","seq":4294967295,"action":"Rehit"})", true},
      {R"({"k":"left","id":18446744073709551615,"to":1})", true},
      {R"({"k":"left","id":-1,"to":1})", false},
      {R"({"k":"act","seq":1,"action":"Jump"})", false},
      {R"({"k":"sync","to":1,"start":{},"log":[]})", false},
      {R"("{\"k\":\"chat\",\"text\":\"x\"}")", false},  // a string holding a message
  };
  for (const auto& c : cases) EXPECT_EQ(NetMsg::parse(c.text).has_value(), c.ok) << c.text;
  auto chat = NetMsg::parse(R"({"text":"salut","k":"chat"})");
  ASSERT_TRUE(chat);
  EXPECT_EQ(std::get<msg::Chat>(chat->kind).text, "salut");
  auto seq = NetMsg::parse(R"({"k":"act","seq":4294967295,"action":{"Choose":3}})");
  ASSERT_TRUE(seq);
  EXPECT_EQ(std::get<msg::Act>(seq->kind).seq, 4294967295u);
}

TEST(NetMsg, SyncLogEntriesAreCheckedWhole) {
  const std::string base = NetMsg{msg::Sync{9, testing::sample_start(1), {}}}.serialize();
  auto with_log = [&](const std::string& log) {
    // Cuts the nine characters "log":[]} from the end and writes the given log in their place.
    // This relies on the log being the last field of a serialized sync.
    return base.substr(0, base.size() - std::string(R"("log":[]})").size()) + R"("log":)" + log + "}";
  };
  // Entries follow the same rules as messages: free order and unknown keys pass, while a missing
  // "msg", a repeated "from" or an invalid inner message makes the whole sync fail.
  EXPECT_TRUE(NetMsg::parse(with_log(R"([{"msg":{"k":"chat","text":"a"},"from":4,"x":1}])")));
  EXPECT_FALSE(NetMsg::parse(with_log(R"([{"from":4}])")));
  EXPECT_FALSE(NetMsg::parse(with_log(R"([{"from":4,"from":5,"msg":{"k":"chat","text":"a"}}])")));
  EXPECT_FALSE(NetMsg::parse(with_log(R"([{"from":4,"msg":{"k":"chat"}}])")));
  EXPECT_FALSE(NetMsg::parse(with_log(R"({})")));
}

}  // namespace
}  // namespace quorvane::online
