/*
 * Tests drawing a preview picture straight from a course folder. The demo course serves as the
 * reference: its shipped picture must match a fresh drawing, and its surface map must land on the
 * package's grid with known codes at known places. For the failures, damaged copies go into a
 * temporary directory, so the shipped course itself is never written to.
 */
#include "lindoveau/folder_preview.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/image_decode.hpp"
#include "lindoveau/preview.hpp"
#include "lindoveau/raster.hpp"
#include "lindoveau/tests/temp_dir.hpp"
#include "vask/files.hpp"

namespace lindoveau::preview {
namespace {

namespace fs = std::filesystem;

const fs::path demo = fs::path(QUORVANE_SOURCE_DIR) / "assets" / "courses" / "trois-chenes";

// A missing file gives an empty string, not an error.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, closed at the end of the statement, so the bytes are written out
// before anything reads the file.
void put(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The demo course ships the picture that lindoveau-preview draws from its
// files: after the course is regenerated, so must the picture be.
TEST(FolderPreview, DemoCoursePictureIsTheOneDrawnFromItsFiles) {
  auto png = folder_preview_png(demo);
  ASSERT_TRUE(png) << png.error().full_text();
  // Pixels, not bytes: another zlib may compress the same picture otherwise.
  auto pixels = [](const std::string& bytes) {
    return common::decode_image_bytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, 4, 4096);
  };
  const auto ours = pixels(*png);
  const auto shipped = pixels(slurp(demo / "preview.png"));
  // Both pictures must decode before either is dereferenced below.
  ASSERT_TRUE(ours && shipped);
  EXPECT_TRUE(ours->width == shipped->width && ours->height == shipped->height && ours->pixels == shipped->pixels)
      << "aperçu périmé : relancer lindoveau-preview " << demo.string();
}

TEST(FolderPreview, SurfaceMapReadsOnThePackageGrid) {
  auto package = vask::load_package(demo);
  ASSERT_TRUE(package) << package.error().message();
  auto grid = read_surface_map(demo / package->terrain.surface_map, package->terrain);
  ASSERT_TRUE(grid) << grid.error().full_text();
  // 320 × 240 cells of 1 m with the upper-left corner at (-160, 120): the map is centred on the
  // origin.
  EXPECT_EQ(grid->spec, (raster::GridSpec{320, 240, 1.0, -160.0, 120.0}));
  ASSERT_EQ(grid->values.size(), 320u * 240u);
  // Every green centre is green (code 3), the pond's middle water (code 6).
  for (const auto& hole : package->holes) {
    // Looked up by position in metres, so a shifted or flipped map would fail here even with the
    // right size.
    EXPECT_EQ(raster::grid_byte_at(*grid, {hole.green.centroid.x, hole.green.centroid.y}), 3) << hole.number;
  }
  EXPECT_EQ(raster::grid_byte_at(*grid, {45.0, 2.0}), 6);
}

TEST(FolderPreview, BrokenFoldersGiveFrenchErrors) {
  TempDir tmp;
  fs::copy(demo, tmp.path() / "court", fs::copy_options::recursive);
  // A valid picture of 4 × 3 pixels at 3 bytes each. It decodes without trouble, so only the size
  // check can refuse it, whereas the text file below fails at decoding.
  auto tiny = encode_png(RgbImage{4, 3, std::vector<std::uint8_t>(4 * 3 * 3, 1)});
  ASSERT_TRUE(tiny);
  put(tmp.path() / "court" / "terrain" / "surface.png", *tiny);
  fs::copy(demo, tmp.path() / "illisible", fs::copy_options::recursive);
  put(tmp.path() / "illisible" / "terrain" / "surface.png", "pas une image");

  const struct {
    fs::path folder;
    std::string starts;
  } cases[] = {
      {tmp.path() / "court", "carte des surfaces de 4 × 3 au lieu de 320 × 240 : "},
      {tmp.path() / "illisible", "carte des surfaces illisible : "},
      {tmp.path() / "absent", "E/S : "},
  };
  for (const auto& c : cases) {
    auto png = folder_preview_png(c.folder);
    ASSERT_FALSE(png) << c.folder;
    // Only the start is compared, up to the colon; what follows is left open.
    EXPECT_TRUE(png.error().full_text().starts_with(c.starts)) << png.error().full_text();
  }
}

}  // namespace
}  // namespace lindoveau::preview
