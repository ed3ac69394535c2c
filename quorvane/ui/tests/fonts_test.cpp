/*
 * Runs the fallback-font system once in a bare app, with and without the GUI font resource, and
 * checks the font request it leaves there.
 */
#include "quorvane/ui/fonts.hpp"

#include <gtest/gtest.h>

#include "engine/ecs.hpp"

namespace quorvane {
namespace {

TEST(UiFonts, FallbackFontIsAskedForWhenTheAssetsHaveNone) {
  if (!std::filesystem::exists(ui::system_font_path)) GTEST_SKIP() << "DejaVu Sans absent";
  engine::App app;
  // The system puts its request in this resource; the next test leaves it out and expects none to
  // be created.
  app.insert_resource(engine::GuiFonts{});
  app.add_systems(engine::Startup, ui::install_fallback_font);
  app.update();
  const auto& fonts = app.world().resource<engine::GuiFonts>();
  ASSERT_TRUE(fonts.pending);
  ASSERT_EQ(fonts.fonts.size(), 1u);
  EXPECT_EQ(fonts.fonts[0].name, "texte");
  EXPECT_FALSE(fonts.fonts[0].bytes.empty());
}

TEST(UiFonts, NothingHappensWithoutAGui) {
  engine::App app;
  app.add_systems(engine::Startup, ui::install_fallback_font);
  app.update();
  EXPECT_EQ(app.world().try_resource<engine::GuiFonts>(), nullptr);
}

}  // namespace
}  // namespace quorvane
