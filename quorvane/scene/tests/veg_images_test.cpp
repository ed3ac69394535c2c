/*
 * Checks the picture side of the tree models on small PNG files written into a scratch folder:
 * colour and alpha joined into RGBA, scaled down, turned into mip levels, block compressed and
 * loaded per model on a task pool. The first three tests call the steps alone; the pool test runs
 * a whole load and hands its barks on to the bark cache. A failure comes back as an empty optional
 * or false, and a Collect gathers log lines so that silence and warnings can both be counted.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <cmath>
#include <mutex>
#include <vector>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/scene/tests/veg_fixture.hpp"
#include "quorvane/scene/treemodels_images.hpp"

namespace quorvane::scene::treemodels {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::ScratchDir;

using vegtest::Collect;
using vegtest::png;

TEST(SceneVegImages, CombineAlphaAndReadFailures) {
  ScratchDir dir;
  png(dir.path / "c.png", 4, 3, 3);
  png(dir.path / "a.png", 4, 3, 1, 5);
  png(dir.path / "small.png", 2, 3, 1);
  Collect c;
  auto img = combine_alpha(dir.path / "c.png", dir.path / "a.png", &c.log);
  ASSERT_TRUE(img.has_value());
  auto grey = read_image(dir.path / "a.png", nullptr);
  ASSERT_TRUE(grey.has_value());
  ASSERT_EQ(grey->channels, 1u);
  // The picture has 4 × 3 = 12 pixels. Byte i * 4 + 3 is the alpha of pixel i, which has to be the
  // grey sample of the same index, unscaled.
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(img->pixels[i * 4 + 3], grey->samples8[i]);
  EXPECT_TRUE(c.lines->empty());
  // Different sizes: nothing, without a message.
  EXPECT_FALSE(combine_alpha(dir.path / "c.png", dir.path / "small.png", &c.log).has_value());
  EXPECT_TRUE(c.lines->empty());
  // Missing, unknown extension, damaged: a warning "<path> : <why>".
  std::ofstream(dir.path / "bad.png") << "not a png";
  std::ofstream(dir.path / "x.xyz") << "x";
  for (const char* name : {"missing.png", "x.xyz", "bad.png"}) {
    EXPECT_FALSE(read_image(dir.path / name, &c.log).has_value()) << name;
  }
  // One warning for each of the three names. The count is exact because the log was still empty
  // after the size mismatch above.
  ASSERT_EQ(c.lines->size(), 3u);
  // rfind with start 0 can match only at the beginning, so this is a "starts with" test.
  EXPECT_EQ(c.lines->at(0).rfind((dir.path / "missing.png").string() + " : ", 0), 0u);
}

TEST(SceneVegImages, DownscaleAndCoverageMips) {
  Rgba big{2048, 1024, std::vector<std::uint8_t>(2048u * 1024 * 4, 200)};
  const Rgba half = downscale(big, 2);
  EXPECT_EQ(half.width, 1024u);
  EXPECT_EQ(half.height, 512u);
  Rgba one{1, 1, {1, 2, 3, 4}};
  // Halving a one-pixel side must stop at 1, since 0 would leave an image without pixels.
  EXPECT_EQ(downscale(one, 2).width, 1u);
  // A soft blob keeps its coverage at the next levels.
  Rgba sparse{32, 32, std::vector<std::uint8_t>(32u * 32 * 4, 0)};
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      const double r = std::hypot(x + 0.5 - 16.0, y + 0.5 - 16.0);
      // Alpha falls by 14 per pixel from the centre, so it passes the half mark near r = 9 and
      // reaches 0 near r = 18. The corners lie at about r = 22, where the formula is negative; max
      // has to clamp it before the cast, as a negative double has no defined uint8 value.
      sparse.pixels[(y * 32 + x) * 4 + 3] = static_cast<std::uint8_t>(std::max(0.0, 255.0 - 14.0 * r));
    }
  }
  const auto levels = coverage_mip_levels(sparse);
  // Sides 32, 16, 8, 4, 2, 1: six levels.
  ASSERT_EQ(levels.size(), 6u);
  EXPECT_EQ(levels.back().width, 1u);
  // Share of pixels whose alpha passes one half, that is 128 or more. Starting at 3 and stepping
  // by 4 visits alpha bytes alone.
  const auto share = [](const Rgba& l) {
    std::size_t n = 0;
    for (std::size_t i = 3; i < l.pixels.size(); i += 4) n += l.pixels[i] / 255.0 > 0.5;
    return static_cast<double>(n) / (l.width * l.height);
  };
  // A 16 × 16 level moves in steps of 1/256, so 0.03 allows about seven pixels; at 8 × 8 a step is
  // 1/64 and 0.07 allows four.
  EXPECT_NEAR(share(levels[1]), share(levels[0]), 0.03);
  EXPECT_NEAR(share(levels[2]), share(levels[0]), 0.07);  // 8 × 8: coarse steps
}

TEST(SceneVegImages, BlockCompression) {
  Texture t = colour_atlas_texture(Rgba{8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 90)});
  ASSERT_EQ(t.image.levels.size(), 4u);
  ASSERT_TRUE(compress_bc(t, true));
  EXPECT_EQ(t.image.format, engine::ImageFormat::Bc3Srgb);
  EXPECT_TRUE(engine::validate_image(t.image).has_value());
  // The last level is 1 × 1 but still takes a whole 4 × 4 block: 16 bytes in BC3. The 4 × 4 normal
  // level below fits one BC1 block of 8 bytes.
  EXPECT_EQ(t.image.levels[3].size(), 16u);
  Texture n = normal_atlas_texture(Rgba{4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 128)});
  ASSERT_TRUE(compress_bc(n, false));
  EXPECT_EQ(n.image.format, engine::ImageFormat::Bc1Unorm);
  EXPECT_EQ(n.image.levels[0].size(), 8u);
  // 1030 is not a multiple of the block side, 4 (257 blocks and 2 pixels over). The refusal must
  // leave the texture in its uncompressed format, still usable.
  Texture odd = normal_atlas_texture(Rgba{1030, 4, std::vector<std::uint8_t>(1030 * 4 * 4, 128)});
  EXPECT_FALSE(compress_bc(odd, false));
  EXPECT_EQ(odd.image.format, engine::ImageFormat::Rgba8Unorm);
}

// Both models of the pool test name the same pictures and differ in id and mesh file. No test
// writes gone.png, so that bark is the one that fails to read.
ModelDesc desc(const std::string& id) {
  ModelDesc d;
  d.id = id;
  d.mesh = id + ".bin";
  d.cards = {"cc.png", "cn.png", "ca.png"};
  d.impostor = {"ic.png", "ind.png", "ia.png", 8, {0, 5, 0}, 6};
  d.wood = {{"bark.png", std::string("bark.png")}, {"gone.png", std::nullopt}};
  return d;
}

TEST(SceneVegImages, ModelJobsOnThePool) {
  ScratchDir dir;
  std::ofstream(dir.path / "a.bin") << "mesh";
  std::ofstream(dir.path / "b.bin") << "mesh";
  png(dir.path / "cc.png", 64, 32, 3);
  png(dir.path / "ca.png", 64, 32, 1);
  png(dir.path / "cn.png", 64, 32, 3);
  png(dir.path / "ic.png", 1536, 8, 3);
  png(dir.path / "ia.png", 1536, 8, 1);
  png(dir.path / "ind.png", 1536, 8, 3);
  png(dir.path / "bark.png", 8, 8, 3);
  ModelDesc broken = desc("b");
  broken.cards.alpha = "ia.png";  // another size than the colour
  const std::vector<ModelDesc> models{desc("a"), broken};
  engine::TaskPool pool(2);
  Collect c;
  const LoadedImages all = load_all_images(pool, dir.path, models, {2, false, true}, &c.log);
  // Results stay at the index of their description: the broken model leaves an empty place and
  // does not stop the good one.
  ASSERT_EQ(all.models.size(), 2u);
  ASSERT_TRUE(all.models[0].has_value());
  EXPECT_FALSE(all.models[1].has_value());
  const LoadedModel& m = *all.models[0];
  EXPECT_EQ(m.mesh_bytes, "mesh");
  // Options {2, false, true} take the cards from 64 to 32 pixels, the impostor from 1536 to 768
  // and the bark from 8 to 4.
  EXPECT_EQ(m.cards_colour.image.width, 32u);
  EXPECT_EQ(m.cards_colour.image.format, engine::ImageFormat::Bc3Srgb);
  EXPECT_EQ(m.cards_normal.image.format, engine::ImageFormat::Bc1Unorm);
  EXPECT_EQ(m.impostor_width, 768u);
  EXPECT_EQ(m.impostor_normal_depth.image.width, 768u);
  EXPECT_EQ(m.impostor_colour.sampler.address_u, engine::AddressMode::ClampToEdge);
  EXPECT_EQ(m.impostor_colour.sampler.anisotropy, 8.0f);
  // Ultra keeps large atlases.
  auto ultra = load_model_images(dir.path, desc("a"), {1, true, false}, nullptr);
  ASSERT_TRUE(ultra.has_value());
  EXPECT_EQ(ultra->impostor_width, 1536u);
  EXPECT_EQ(ultra->impostor_colour.image.format, engine::ImageFormat::Rgba8Srgb);
  // Barks: one read per distinct name, a failed one kept as nothing.
  ASSERT_EQ(all.barks.size(), 2u);
  EXPECT_TRUE(all.barks.at("bark.png").has_value());
  EXPECT_EQ(all.barks.at("bark.png")->width, 4u);
  EXPECT_FALSE(all.barks.at("gone.png").has_value());
  // The first use decides the form; a later use gets the same handle.
  BarkCache cache;
  std::vector<Texture> added;
  // The handle is the number of textures added so far, so a second upload would return 2 and show
  // up in the comparison of h1 and h2.
  const auto add = [&](Texture t) {
    added.push_back(std::move(t));
    return engine::ImageHandle{static_cast<std::uint32_t>(added.size())};
  };
  auto h1 = bark_image(cache, all.barks, "bark.png", false, add);
  auto h2 = bark_image(cache, all.barks, "bark.png", true, add);
  ASSERT_TRUE(h1 && h2);
  EXPECT_EQ(*h1, *h2);
  ASSERT_EQ(added.size(), 1u);
  // The first call passed false and got the sRGB colour form. Had the second call, with true,
  // built its own, it would be Rg8Unorm as in the last check.
  EXPECT_EQ(added[0].image.format, engine::ImageFormat::Rgba8Srgb);
  EXPECT_EQ(added[0].sampler.address_u, engine::AddressMode::Repeat);
  EXPECT_FALSE(bark_image(cache, all.barks, "gone.png", false, add).has_value());
  EXPECT_EQ(bark_texture(*all.barks.at("bark.png"), true).image.format, engine::ImageFormat::Rg8Unorm);
}

}  // namespace
}  // namespace quorvane::scene::treemodels
