/*
 * Checks the message that starts an online round at two stages: read_start turns JSON into a
 * StartMsg or an error, and validate_start judges the values of one already built. Cases begin
 * with a sample from the shared test helpers and alter either its written text or its fields.
 * Limits such as the par range are tested on the struct, missing or mistyped keys on the text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "json/parse.hpp"
#include "json/write.hpp"
#include "quorvane/online/start.hpp"
#include "quorvane/online/tests/net_test_util.hpp"

namespace quorvane::online {
namespace {

TEST(NetStart, WritesKeysInOrderAndReadsBack) {
  StartMsg s = testing::sample_start(2);
  s.osm_ref = "way/123";
  // An empty optional must be written as null and keep its key, which the search for the handicap
  // below relies on.
  s.holes[0].handicap.reset();
  const std::string text = json::write_compact(to_json(s));
  EXPECT_TRUE(text.starts_with(R"({"protocol":2,"build":"0.4.0","course":"Golf du Lac","osm_ref":"way/123","osm_course":null,"fingerprint":)"))
      << text;
  EXPECT_NE(text.find(R"("handicap":null)"), std::string::npos);
  const auto order = {"\"holes\":", "\"game\":", "\"owners\":", "\"settings\":"};
  std::size_t last = 0;
  for (const char* key : order) {
    // find gives the first occurrence and each key must sit beyond the previous one, so a swapped
    // pair fails at the second of the two.
    const auto at = text.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key;
    last = at;
  }
  auto back = read_start(*json::parse(text));
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, s);
}

TEST(NetStart, ReadingRules) {
  const std::string good = json::write_compact(to_json(testing::sample_start(1)));
  auto read = [](const std::string& t) { return read_start(*json::parse(t)); };
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    const auto at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // The text is left unchanged when the pattern is missing, since replace would throw for that
    // position and end the test early.
    if (at != std::string::npos) t.replace(at, from.size(), to);
    return t;
  };
  // osm keys left out read as none; an unknown key is skipped; protocol 3 still reads.
  auto r = read(edit(R"("osm_ref":null,"osm_course":null,)", R"("new_key":{"x":[1]},)"));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_FALSE(r->osm_ref);
  EXPECT_TRUE(read(edit(R"("protocol":2)", R"("protocol":3)")));
  // A hole without lengths and length reads with an empty list and 0.
  auto h = read(edit(R"(,"lengths":[300.0,320.0],"length":300.0)", ""));
  ASSERT_TRUE(h) << h.error().text();
  EXPECT_TRUE(h->holes[0].lengths.empty());
  EXPECT_EQ(h->holes[0].length, 0.0);
  // Empty settings object gives the default settings.
  const auto settings_at = good.find(R"("settings":)");
  // settings is the last key written, so cutting there and adding a closing brace still makes
  // valid JSON. The later cut starts one character earlier to remove the comma too.
  auto empty_settings = read(good.substr(0, settings_at) + R"("settings":{}})");
  ASSERT_TRUE(empty_settings) << empty_settings.error().text();
  EXPECT_EQ(empty_settings->settings, Settings{});
  EXPECT_FALSE(read(good.substr(0, settings_at - 1) + "}"));  // no settings at all
  const char* broken[][2] = {
      {R"("length":300.0)", R"("length":null)"},
      {R"("fingerprint":)", R"("fingerprint":-)"},
      {R"("protocol":2)", R"("protocol":2.0)"},
      {R"("protocol":2)", R"("protocol":2,"protocol":2)"},
      {R"("tee":[0.0,0.0,0.0])", R"("tee":[0.0,0.0])"},
      {R"("course":"Golf du Lac")", R"("course":7)"},
  };
  // Leaving length out gives 0, yet a null length is refused: absence has a default, a wrong type
  // has none. Likewise 2.0 is refused for protocol, which wants an integer.
  for (const auto& b : broken) EXPECT_FALSE(read(edit(b[0], b[1]))) << b[1];
}

TEST(NetStart, Validation) {
  const std::string prefix = "départ de partie invalide : ";
  // One change to a valid start, and the group expected in the refusal. Limits mostly come in
  // pairs, such as 36 holes accepted and 37 refused.
  struct Case {
    const char* name;
    std::function<void(StartMsg&)> change;
    const char* group;  // nullptr: passes
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Cases that resize players resize owners too, so a count mismatch is tested alone in the case
  // with 3 players and 2 owners. NaN is tried apart from the limits because every ordered
  // comparison with it is false, so a plain check for too large or too small would let it through.
  // The last case breaks holes and players together and expects trou: the holes are judged first,
  // and one group is reported.
  const std::vector<Case> cases = {
      {"36 holes", [](StartMsg& s) { s.holes.assign(36, s.holes[0]); }, nullptr},
      {"37 holes", [](StartMsg& s) { s.holes.assign(37, s.holes[0]); }, "nombre de trous"},
      {"no hole", [](StartMsg& s) { s.holes.clear(); }, "nombre de trous"},
      {"tee 999999.9", [](StartMsg& s) { s.holes[0].tee[0] = 999'999.9; }, nullptr},
      {"tee 1e6", [](StartMsg& s) { s.holes[0].tee[0] = 1'000'000.0; }, "trou"},
      {"tee inf", [&](StartMsg& s) { s.holes[0].tees[1][2] = inf; }, "trou"},
      {"green nan", [](StartMsg& s) { s.holes[0].green.push_back({std::nan(""), 0.0}); }, "trou"},
      {"12 tees", [](StartMsg& s) { s.holes[0].tees.assign(12, {}); }, nullptr},
      {"13 tees", [](StartMsg& s) { s.holes[0].tees.assign(13, {}); }, "trou"},
      {"5000 green", [](StartMsg& s) { s.holes[0].green.assign(5000, {}); }, nullptr},
      {"5001 green", [](StartMsg& s) { s.holes[0].green.assign(5001, {}); }, "trou"},
      {"par 2", [](StartMsg& s) { s.holes[0].par = 2; }, nullptr},
      {"par 7", [](StartMsg& s) { s.holes[0].par = 7; }, nullptr},
      {"par 1", [](StartMsg& s) { s.holes[0].par = 1; }, "trou"},
      {"par 8", [](StartMsg& s) { s.holes[0].par = 8; }, "trou"},
      {"8 players", [](StartMsg& s) { s.game.players.assign(8, s.game.players[0]); s.owners.assign(8, 1); }, nullptr},
      {"9 players", [](StartMsg& s) { s.game.players.assign(9, s.game.players[0]); s.owners.assign(9, 1); }, "joueurs"},
      {"no player", [](StartMsg& s) { s.game.players.clear(); s.owners.clear(); }, "joueurs"},
      {"3 players 2 owners", [](StartMsg& s) { s.game.players.assign(3, s.game.players[0]); s.owners.assign(2, 1); }, "joueurs"},
      {"handicap 60", [](StartMsg& s) { s.game.players[0].handicap = 60.0; }, nullptr},
      {"handicap -60", [](StartMsg& s) { s.game.players[0].handicap = -60.0; }, nullptr},
      {"handicap 60.5", [](StartMsg& s) { s.game.players[0].handicap = 60.5; }, "règles"},
      {"handicap nan", [](StartMsg& s) { s.game.players[0].handicap = std::nan(""); }, "règles"},
      {"gimme 10", [](StartMsg& s) { s.game.gimme_m = 10.0; }, nullptr},
      {"gimme 10.01", [](StartMsg& s) { s.game.gimme_m = 10.01; }, "règles"},
      {"gimme nan", [](StartMsg& s) { s.game.gimme_m = std::nan(""); }, "règles"},
      {"gimme -1", [](StartMsg& s) { s.game.gimme_m = -1.0; }, "règles"},
      {"max 10", [](StartMsg& s) { s.game.max_over_par = 10; }, nullptr},
      {"max 11", [](StartMsg& s) { s.game.max_over_par = 11; }, "règles"},
      {"holes and players", [](StartMsg& s) { s.holes[0].par = 9; s.owners.clear(); }, "trou"},
  };
  for (const auto& c : cases) {
    StartMsg s = testing::sample_start(1);
    c.change(s);
    const auto result = validate_start(s);
    // result is an optional string. An empty one never equals text, so a start wrongly accepted
    // fails here as well.
    if (c.group) EXPECT_EQ(result, prefix + c.group) << c.name;
    else EXPECT_EQ(result, std::nullopt) << c.name;
  }
}

}  // namespace
}  // namespace quorvane::online
