/*
 * Fixes the JSON text of game actions in both directions: what write_action produces, what
 * read_action gives back, and which inputs it must refuse. A last test covers the order of the
 * action queue.
 */
#include "quorvane/rules/actions.hpp"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(GameActionJson, WritesTheCompactForms) {
  // Actions without data are written as bare strings, those with data as an object with one key.
  EXPECT_EQ(write_action(action::Quorvane{}), "\"Quorvane\"");
  EXPECT_EQ(write_action(action::PickUp{}), "\"PickUp\"");
  EXPECT_EQ(write_action(action::Rehit{}), "\"Rehit\"");
  EXPECT_EQ(write_action(action::Concede{}), "\"Concede\"");
  EXPECT_EQ(write_action(action::Choose{2}), "{\"Choose\":2}");
  // Whole coordinates keep their decimal (-2.0), while the penalty stays an integer.
  EXPECT_EQ(write_action(action::Drop{{1.5, -2.0, 30.25}, ballflight::Lie::Rough, 1}),
            "{\"Drop\":{\"pos\":[1.5,-2.0,30.25],\"lie\":\"Rough\",\"penalty\":1}}");
}

TEST(GameActionJson, ReadsBackEveryVariant) {
  const GameAction all[] = {action::Quorvane{}, action::PickUp{}, action::Rehit{}, action::Concede{},
                            action::Choose{7}, action::Drop{{1, 2, 3}, ballflight::Lie::Cartpath, 0}};
  for (const auto& a : all) {
    const auto back = read_action(write_action(a));
    // Stops the test before `back` is dereferenced. The streamed text is evaluated only on
    // failure, when error() exists.
    ASSERT_TRUE(back.has_value()) << write_action(a) << ": " << back.error().text();
    EXPECT_EQ(*back, a);
  }
}

TEST(GameActionJson, AcceptsUnitVariantsAsObjectsOnly) {
  EXPECT_EQ(read_action("{\"PickUp\":null}"), GameAction(action::PickUp{}));
  EXPECT_EQ(read_action("{\"PickUp\":{}}"), GameAction(action::PickUp{}));
  EXPECT_EQ(read_action("{\"Concede\":{}}"), GameAction(action::Concede{}));
  // Covers wrong names, payloads on actions that take none, two keys at once, and missing,
  // negative or badly shaped data.
  const char* bad[] = {
      "\"pickup\"",                       // case matters
      "\"Mulligan\"",
      "{\"PickUp\":1}",
      "{\"PickUp\":{\"x\":1}}",
      "{\"PickUp\":null,\"Rehit\":null}",
      "\"Choose\"",                       // needs its index
      "{\"Choose\":-1}",
      "{\"Choose\":{}}",
      "{\"Drop\":{\"pos\":[1,2],\"lie\":\"Rough\",\"penalty\":1}}",
      "{\"Drop\":{\"pos\":[1,2,3],\"lie\":\"rough\",\"penalty\":1}}",
      "{\"Drop\":{\"pos\":[1,2,3],\"lie\":\"Rough\"}}",
      "{\"Drop\":{\"pos\":[1,2,3],\"lie\":\"Rough\",\"penalty\":-1}}",
      "{}",
      "[]",
      "42",
  };
  for (const char* text : bad) EXPECT_FALSE(read_action(text).has_value()) << text;
  // The whole message is compared, so adding, renaming or reordering a variant changes this
  // expectation too.
  EXPECT_EQ(read_action("\"pickup\"").error().message,
            "unknown variant `pickup`, expected one of `Quorvane`, `PickUp`, `Rehit`, `Concede`, `Choose`, `Drop`");
}

TEST(ActionQueue, KeepsArrivalOrder) {
  ActionQueue q;
  q.list.push_back(action::Rehit{});
  q.list.push_back(action::Choose{1});
  // The front holds the oldest action.
  EXPECT_EQ(q.list.front(), GameAction(action::Rehit{}));
  EXPECT_EQ(q.list.back(), GameAction(action::Choose{1}));
}

}  // namespace
}  // namespace quorvane
