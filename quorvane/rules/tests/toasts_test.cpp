#include "quorvane/rules/toasts.hpp"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(Toasts, KeepTheFiveNewestAndExpireAfterTheirTime) {
  Toasts t;
  for (int i = 0; i < 7; ++i) push_toast(t, std::to_string(i));
  ASSERT_EQ(t.list.size(), 7u);
  EXPECT_EQ(t.list[0].remaining, 3.5f);
  tick_toasts(t, 0.016f);
  ASSERT_EQ(t.list.size(), 5u);
  EXPECT_EQ(t.list.front().text, "2");
  EXPECT_EQ(t.list.back().text, "6");

  tick_toasts(t, 1.0f);
  push_toast_owned(t, std::string("Tir ignoré : balle encore en mouvement"));
  tick_toasts(t, 0.0f);  // six toasts: the oldest goes
  ASSERT_EQ(t.list.size(), 5u);
  EXPECT_EQ(t.list.front().text, "3");

  tick_toasts(t, 2.5f);  // the first ones are 3.516 s old
  ASSERT_EQ(t.list.size(), 1u);
  EXPECT_EQ(t.list[0].text, "Tir ignoré : balle encore en mouvement");
  EXPECT_EQ(t.list[0].remaining, 1.0f);
  tick_toasts(t, 1.0f);  // exactly 3.5 s: no longer above 0
  EXPECT_TRUE(t.list.empty());
}

}  // namespace
}  // namespace quorvane
