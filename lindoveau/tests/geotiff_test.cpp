/*
 * Checks a GeoTIFF decoder from its smallest rules up to reads over HTTP. The first tests feed tag
 * values, no-data text and sample arrays straight to the helpers; the next decode whole files,
 * either recorded fixtures compared with a list of values or images built in memory with damaged
 * tags. The window tests serve such bytes from a local server and compare the cells returned with
 * the source pixels, then look at the requests the server received. Each window test starts its
 * own server and client, so request counts start from zero.
 */
#include "lindoveau/geotiff.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "lindoveau/cog.hpp"
#include "lindoveau/tests/fixture_http.hpp"
#include "lindoveau/tests/tiff_builder.hpp"

namespace lindoveau::geotiff {
namespace {

using testing::build_tiff;
using testing::FixtureHttpServer;
using testing::FixtureResponse;
using testing::TiffSpec;

// Stands for a missing height. NaN is unequal to itself, so the tests look for it with std::isnan
// and not with EXPECT_EQ.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
const std::string data_dir = std::string(QUORVANE_TEST_DATA) + "/geotiff/";

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string and no
// error here, so callers notice it through a failed decode or an empty list.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

http::HttpClient no_cache_client() {
  auto client = http::http_client(std::nullopt);
  EXPECT_TRUE(client.has_value());
  return *client;
}

// A float32 image whose pixel (c, r) holds c + 1000 r.
TiffSpec ramp(std::uint32_t w, std::uint32_t h, std::uint32_t tile) {
  TiffSpec spec;
  spec.width = w;
  spec.height = h;
  spec.tile_width = tile;
  spec.tile_height = tile;
  // Ties the top-left corner of the raster to (1000, 2000). With the scale of 1 below, column c
  // begins at x = 1000 + c and row r at y = 2000 - r, which is how the window tests turn boxes
  // into pixels.
  spec.tiepoint = {0, 0, 0, 1000.0, 2000.0, 0};
  spec.scale = {1.0, 1.0, 0};
  // Values go in row by row and are divided by 100: column 2 of row 1 gives (2 + 1000) / 100 =
  // 10.02. Every pixel differs from its neighbours, so an offset of one row or column shows up.
  for (std::uint32_t r = 0; r < h; ++r)
    for (std::uint32_t c = 0; c < w; ++c) spec.values.push_back(static_cast<float>(c + 1000 * r) / 100.0f);
  return spec;
}

// ---- rules on tag values ----------------------------------------------------

TEST(GeoTiffTags, GeoreferenceRules) {
  using V = std::vector<double>;
  const V tie = {0, 0, 0, 600000, 200000, 0};
  const V scale = {0.5, 0.5, 0};
  // A GeoTIFF key directory: four header numbers, then one entry of four. Key 1025 is the raster
  // type, where 2 means that coordinates refer to pixel centres and 1, in the next line, to pixel
  // areas.
  const std::vector<std::uint16_t> point_keys = {1, 1, 0, 1, 1025, 0, 1, 2};
  const std::vector<std::uint16_t> area_keys = {1, 1, 0, 1, 1025, 0, 1, 1};
  // A 4 × 4 matrix stored row by row, here x = 2 c + 100 and y = -3 r + 900, so pixels are 2 wide
  // and 3 high with north at the top.
  V transform(16, 0.0);
  transform[0] = 2.0;
  transform[3] = 100.0;
  transform[5] = -3.0;
  transform[7] = 900.0;
  transform[15] = 1.0;

  EXPECT_EQ(georef_from_tags(tie, scale, std::nullopt, std::nullopt), (GeoRef{600000, 200000, 0.5, 0.5}));
  EXPECT_EQ(georef_from_tags(tie, scale, std::nullopt, area_keys), (GeoRef{600000, 200000, 0.5, 0.5}));
  // With pixel-is-point the tie point is a pixel centre, so the origin moves half a pixel west and
  // north: 600000 - 0.25 and 200000 + 0.25.
  EXPECT_EQ(georef_from_tags(tie, scale, std::nullopt, point_keys), (GeoRef{599999.75, 200000.25, 0.5, 0.5}));
  // Raster position (10, 4) tied to the model point.
  EXPECT_EQ(georef_from_tags(V{10, 4, 0, 600000, 200000, 0}, scale, std::nullopt, std::nullopt),
            (GeoRef{599995, 200002, 0.5, 0.5}));
  // Unusable scale: no georeference, the transformation is not tried.
  EXPECT_EQ(georef_from_tags(tie, V{0.5, 0}, transform, std::nullopt), std::nullopt);
  // A tie point of four values is present but too short. As with the bad scale, that ends the
  // search, although a good transformation is given.
  EXPECT_EQ(georef_from_tags(V{0, 0, 0, 1}, scale, transform, std::nullopt), std::nullopt);
  // The transformation when a tie point or scale is missing.
  EXPECT_EQ(georef_from_tags(std::nullopt, scale, transform, std::nullopt), (GeoRef{100, 900, 2, 3}));
  // The half-pixel shift applies to the transformation too: 100 - 2 / 2 = 99 and 900 + 3 / 2 =
  // 901.5.
  EXPECT_EQ(georef_from_tags(tie, std::nullopt, transform, point_keys), (GeoRef{99, 901.5, 2, 3}));
  V rotated = transform;
  // A rotation term of 1e-9 is refused while 1e-13 passes as rounding noise, so the tolerance lies
  // between the two. GeoRef has no place for a rotation.
  rotated[1] = 1e-9;
  EXPECT_EQ(georef_from_tags(std::nullopt, std::nullopt, rotated, std::nullopt), std::nullopt);
  rotated[1] = 1e-13;
  EXPECT_EQ(georef_from_tags(std::nullopt, std::nullopt, rotated, std::nullopt), (GeoRef{100, 900, 2, 3}));
  V flipped = transform;
  // A positive row term means that rows run northward, which gives no georeference.
  flipped[5] = 3.0;
  EXPECT_EQ(georef_from_tags(std::nullopt, std::nullopt, flipped, std::nullopt), std::nullopt);
  EXPECT_EQ(georef_from_tags(std::nullopt, std::nullopt, V(15, 1.0), std::nullopt), std::nullopt);
  EXPECT_EQ(georef_from_tags(std::nullopt, std::nullopt, std::nullopt, point_keys), std::nullopt);
}

TEST(GeoTiffTags, NoDataTextAndReplacement) {
  // The length is passed because a plain literal would end at the NUL, and the point is that a
  // trailing NUL stored in the tag does not spoil the number.
  EXPECT_EQ(nodata_from_text(std::string_view("-9999\0", 6)), -9999.0);
  EXPECT_EQ(nodata_from_text("  -3.4028235e+38 "), -3.4028235e+38);
  EXPECT_EQ(nodata_from_text(std::string_view("0\0\0", 3)), 0.0);
  EXPECT_EQ(nodata_from_text("abc"), std::nullopt);
  EXPECT_EQ(nodata_from_text(""), std::nullopt);
  EXPECT_EQ(nodata_from_text(std::nullopt), std::nullopt);
  // The text "nan" is a value that was read, unlike "abc", which gives nullopt.
  EXPECT_TRUE(std::isnan(*nodata_from_text("nan")));

  // The match has a tolerance that grows with the no-data value. Near -9999 a gap of 0.005 still
  // counts and one of 0.02 does not; near zero, below, 1e-6 counts and 2e-6 does not.
  std::vector<float> v = {-9999.0f, -9999.005f, -9998.98f, 12.0f};
  nodata_to_nan(v, -9999.0);
  EXPECT_TRUE(std::isnan(v[0]));
  EXPECT_TRUE(std::isnan(v[1]));
  EXPECT_EQ(v[2], -9998.98f);
  EXPECT_EQ(v[3], 12.0f);

  std::vector<float> z = {0.0f, 1e-6f, -5e-7f, 2e-6f};
  nodata_to_nan(z, 0.0);
  EXPECT_TRUE(std::isnan(z[0]) && std::isnan(z[1]) && std::isnan(z[2]));
  EXPECT_EQ(z[3], 2e-6f);

  // A NaN no-data value must leave ordinary samples alone, and the sample that is already NaN
  // needs no replacement.
  std::vector<float> n = {1.0f, nan_f};
  nodata_to_nan(n, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(n[0], 1.0f);
}

TEST(GeoTiffSamples, ConversionAndBands) {
  EXPECT_EQ(*samples_to_f32(Samples{std::vector<std::int16_t>{-5, 300}}), (std::vector<float>{-5.0f, 300.0f}));
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold, so it rounds to 16777216.
  // Large integers lose precision and are still accepted.
  EXPECT_EQ(*samples_to_f32(Samples{std::vector<std::uint32_t>{16777217u}}), (std::vector<float>{16777216.0f}));
  EXPECT_EQ(*samples_to_f32(Samples{std::vector<double>{0.1}}), (std::vector<float>{0.1f}));
  // 64-bit integers are refused outright and not rounded to float.
  for (const Samples& wide : {Samples{std::vector<std::uint64_t>{1}}, Samples{std::vector<std::int64_t>{1}}}) {
    auto r = samples_to_f32(wide);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(), "type de pixel GeoTIFF non géré");
  }
  // Three bands of 2 × 2 pixels: the first band.
  std::vector<float> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The band count comes from the sizes: 12 values over 4 pixels make 3 interleaved bands, so
  // every third value is taken, starting with the first.
  EXPECT_EQ(*first_band(rgb, 2, 2), (std::vector<float>{1, 4, 7, 10}));
  EXPECT_EQ(*first_band({1, 2, 3, 4}, 2, 2), (std::vector<float>{1, 2, 3, 4}));
  // Three values cannot fill four pixels; the error reports both the count and the expected size.
  auto short_read = first_band({1, 2, 3}, 2, 2);
  ASSERT_FALSE(short_read);
  EXPECT_EQ(short_read.error().full_text(), "GeoTIFF tronqué (3 valeurs pour 2×2)");
}

// ---- whole files made by GDAL, against what GDAL reads -----------------------

struct Expected {
  // A file mapped to nullopt is one listed as having no georeference, which differs from a file
  // that is not listed.
  std::map<std::string, std::optional<GeoRef>> georefs;
  std::map<std::string, std::vector<std::tuple<std::uint32_t, std::uint32_t, double>>> pixels;
};

// Reads lines of two kinds: "georef file none" or "georef file" with six numbers, and "pixel file
// column row value". Lines may come in any order, and other kinds are ignored. If the list cannot
// be opened both maps stay empty, which the size check in the test below catches.
Expected load_expected() {
  Expected out;
  std::istringstream in(read_file(data_dir + "expected.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, file;
    words >> kind >> file;
    if (kind == "georef") {
      // The first word is read as text since it may be "none"; otherwise it is the first of the
      // six numbers.
      std::string first;
      words >> first;
      if (first == "none") {
        out.georefs[file] = std::nullopt;
      } else {
        double gt[6];
        gt[0] = std::stod(first);
        for (int i = 1; i < 6; ++i) words >> gt[i];
        // GDAL orders a geotransform as origin x, pixel width, rotation, origin y, rotation, pixel
        // height. The height is negative for a north-up image, hence the sign change; the two
        // rotation terms are dropped.
        out.georefs[file] = GeoRef{gt[0], gt[3], gt[1], -gt[5]};
      }
    } else if (kind == "pixel") {
      std::uint32_t c = 0, r = 0;
      double v = 0;
      words >> c >> r >> v;
      out.pixels[file].emplace_back(c, r, v);
    }
  }
  return out;
}

TEST(GeoTiffFixtures, WholeFilesMatchGdal) {
  const Expected expected = load_expected();
  // No-data value of each fixture (the ones without stay as stored).
  const std::map<std::string, double> nodata = {{"f32_strip_deflate_nodata.tif", -9999.0},
                                                {"i16_tiled_lzw_nodata.tif", -32768.0},
                                                {"cog_f32_deflate.tif", -9999.0}};
  // The loop below would pass without checking anything if the list were empty or cut short.
  ASSERT_GE(expected.georefs.size(), 9u);
  for (const auto& [file, georef] : expected.georefs) {
    SCOPED_TRACE(file);
    auto image = read_geotiff(read_file(data_dir + file));
    ASSERT_TRUE(image) << image.error().full_text();
    EXPECT_EQ(image->values.size(), std::size_t{image->width} * image->height);
    // Stops here on a mismatch, because the block below dereferences both georeferences.
    ASSERT_EQ(image->georef.has_value(), georef.has_value());
    if (georef) {
      EXPECT_DOUBLE_EQ(image->georef->origin_x, georef->origin_x);
      EXPECT_DOUBLE_EQ(image->georef->origin_y, georef->origin_y);
      EXPECT_DOUBLE_EQ(image->georef->pixel_width, georef->pixel_width);
      EXPECT_DOUBLE_EQ(image->georef->pixel_height, georef->pixel_height);
    }
    // A file with a georef line but no pixel line makes at() throw, so it cannot pass unnoticed.
    ASSERT_FALSE(expected.pixels.at(file).empty());
    for (const auto& [c, r, v] : expected.pixels.at(file)) {
      const float got = image->values[std::size_t{r} * image->width + c];
      auto it = nodata.find(file);
      // The list holds the raw stored value while the decoder returns NaN for it, so these pixels
      // need a different check.
      if (it != nodata.end() && v == it->second) {
        EXPECT_TRUE(std::isnan(got)) << c << "," << r;
      } else {
        EXPECT_EQ(got, static_cast<float>(v)) << c << "," << r;
      }
    }
  }
}

TEST(GeoTiffFixtures, BadBytesGiveErrors) {
  const std::string good = read_file(data_dir + "f32_strip_deflate_nodata.tif");
  auto garbage = read_geotiff("not a tiff at all");
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error().message, "GeoTIFF illisible");
  ASSERT_TRUE(garbage.error().cause);

  auto empty = read_geotiff("");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "GeoTIFF illisible");

  // Cut in the middle of the pixel data.
  auto cut = read_geotiff(std::string_view(good).substr(0, good.size() / 2));
  ASSERT_FALSE(cut);
  // Either message is right: if the half that is lost holds the image directory, opening fails,
  // and if the directory survives, reading the pixels does.
  EXPECT_TRUE(cut.error().message == "pixels GeoTIFF illisibles" || cut.error().message == "GeoTIFF illisible")
      << cut.error().full_text();
}

TEST(GeoTiffSafety, HostileSizesAreRefusedBeforeAllocating) {
  // Claims 100000² pixels (over the cap), or 14000² (within it), in one
  // strip that stores 16 bytes: refused before allocating, the second from
  // the strip's byte count rather than after allocating 784 MB.
  for (auto [side, text] : {std::pair{100000u, "trop grande"}, std::pair{14000u, "octets stockés"}}) {
    TiffSpec huge = ramp(2, 2, 0);
    huge.rows_per_strip = 2;
    // Tags 256, 257 and 278 are width, height and rows per strip. Raising all three together keeps
    // a single strip, so the claimed size disagrees with the 2 × 2 floats stored: 14000 × 14000 ×
    // 4 bytes is 784 MB against 16.
    huge.forced = {{256, side}, {257, side}, {278, side}};
    auto r = read_geotiff(build_tiff(huge).bytes);
    ASSERT_FALSE(r) << side;
    EXPECT_NE(r.error().full_text().find(text), std::string::npos) << r.error().full_text();
  }

  // Chunk offset far beyond the end of the file.
  TiffSpec far = ramp(4, 4, 0);
  far.rows_per_strip = 4;
  // Tag 273 holds the strip offsets. One strip of four rows covers the image, so a single value
  // replaces them all. The header stays readable, which is why the error concerns the pixels.
  far.forced = {{273, 0x7fffff00u}};
  auto r2 = read_geotiff(build_tiff(far).bytes);
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error().message, "pixels GeoTIFF illisibles");

  // Byte count larger than the file.
  TiffSpec long_count = ramp(4, 4, 0);
  long_count.rows_per_strip = 4;
  long_count.forced = {{279, 0x40000000u}};
  auto r3 = read_geotiff(build_tiff(long_count).bytes);
  // Index 5 is column 1 of row 1, (1 + 1000) / 100 = 10.01. The test accepts a refusal, but a
  // success must give the right pixels.
  if (r3) EXPECT_EQ(r3->values[5], 10.01f);  // the pixels are all there: fine either way

  // Zero width.
  TiffSpec zero = ramp(4, 4, 0);
  zero.forced = {{256, 0}};
  auto r4 = read_geotiff(build_tiff(zero).bytes);
  ASSERT_FALSE(r4);
  EXPECT_EQ(r4.error().message, "GeoTIFF illisible");

  // Every truncation of a small file is an error or a value, never a crash.
  const std::string whole = build_tiff(ramp(20, 20, 16)).bytes;
  // The results are dropped on purpose: the loop passes if every call returns. It starts with zero
  // bytes and moves in steps of 37, so cuts fall at many places in the header, directory and
  // tiles.
  for (std::size_t n = 0; n < whole.size(); n += 37) (void)read_geotiff(std::string_view(whole).substr(0, n));
}

TEST(GeoTiffBuilt, StripsTilesAndPixelIsPoint) {
  TiffSpec spec = ramp(5, 3, 0);
  // Three rows at two per strip leave a last strip of one row, whose pixels are checked at the
  // end.
  spec.rows_per_strip = 2;
  spec.geo_keys = {1, 1, 0, 1, 1025, 0, 1, 2};
  // 10.02 differs slightly as a double and as a float, so an exact comparison of the two would
  // miss the pixel at column 2, row 1.
  spec.nodata = "10.02";
  auto image = read_geotiff(build_tiff(spec).bytes);
  ASSERT_TRUE(image) << image.error().full_text();
  EXPECT_EQ(image->width, 5u);
  EXPECT_EQ(image->height, 3u);
  EXPECT_EQ(image->georef, (GeoRef{999.5, 2000.5, 1.0, 1.0}));
  EXPECT_EQ(image->values[0], 0.0f);
  EXPECT_EQ(image->values[4], 0.04f);
  EXPECT_TRUE(std::isnan(image->values[1 * 5 + 2]));  // (2 + 1000) / 100
  EXPECT_EQ(image->values[2 * 5 + 4], 20.04f);
}

// ---- windows of remote files --------------------------------------------------

struct Served {
  // The handler owns the bytes through its move capture, so the caller's string may go away. Paths
  // other than /f.tif get a 404, which the error tests use.
  FixtureHttpServer server;
  explicit Served(std::string bytes)
      : server([b = std::move(bytes)](const testing::FixtureRequest& req) {
          if (req.path() == "/f.tif") return FixtureResponse(200, "image/tiff", b);
          return FixtureResponse(404, "text/plain", "absent");
        }) {}
  std::string url() const { return server.url("/f.tif"); }
};

TEST(CogWindowRead, GdalCogThroughRanges) {
  const std::string bytes = read_file(data_dir + "cog_f32_deflate.tif");
  auto whole = read_geotiff(bytes);
  ASSERT_TRUE(whole);
  Served served(bytes);
  const auto client = no_cache_client();
  // Pixel columns 20 to 29 and rows 30 to 39 (0.5 m pixels from 2700000, 1250000).
  const Box box{2700010.1, 1249980.1, 2700014.9, 1249984.9};
  auto w = decode_geotiff(client, served.url(), box, 1);
  ASSERT_TRUE(w) << w.error().full_text();
  // The box touches columns 20 to 29, and the window adds two pixels on each side: 18 to 31, which
  // makes 14. The origin follows as 2700000 + 18 × 0.5 = 2700009.
  EXPECT_EQ(w->cols, 14u);  // 18 .. 31
  EXPECT_EQ(w->rows, 14u);  // 28 .. 41
  EXPECT_DOUBLE_EQ(w->origin_x, 2700009.0);
  EXPECT_DOUBLE_EQ(w->origin_y, 1249986.0);
  EXPECT_DOUBLE_EQ(w->cell_width, 0.5);
  for (std::uint32_t r = 0; r < w->rows; ++r)
    for (std::uint32_t c = 0; c < w->cols; ++c)
      EXPECT_EQ(w->values[r * w->cols + c], whole->values[(28 + r) * 100 + 18 + c]);

  // Step 4 over the south-east corner: maxima of 4 × 4 blocks, no-data skipped.
  const Box corner{2700040.0, 1249960.0, 2700050.0, 1249970.0};
  auto s4 = decode_geotiff(client, served.url(), corner, 4);
  ASSERT_TRUE(s4) << s4.error().full_text();
  // At step 4 the margin is two cells, or 8 pixels: the box starts at column 80, so the window
  // starts at 72. It stops at the last column, 99, and 28 columns make 7 cells.
  EXPECT_EQ(s4->cols, 7u);  // columns 72 .. 99
  EXPECT_EQ(s4->rows, 7u);  // rows 52 .. 79
  EXPECT_DOUBLE_EQ(s4->origin_x, 2700036.0);
  EXPECT_DOUBLE_EQ(s4->cell_width, 2.0);
  for (std::uint32_t r = 0; r < s4->rows; ++r) {
    for (std::uint32_t c = 0; c < s4->cols; ++c) {
      // Starts as NaN so that a block with no finite pixel stays NaN. A comparison with NaN is
      // false, hence the separate isnan test on best.
      float best = nan_f;
      for (std::uint32_t i = 0; i < 4; ++i)
        for (std::uint32_t j = 0; j < 4; ++j) {
          const float v = whole->values[(52 + r * 4 + i) * 100 + 72 + c * 4 + j];
          if (std::isfinite(v) && (std::isnan(best) || v > best)) best = v;
        }
      const float got = s4->values[r * s4->cols + c];
      if (std::isnan(best)) EXPECT_TRUE(std::isnan(got)); else EXPECT_EQ(got, best);
    }
  }
  // The all-no-data corner (columns 90+, rows 70+) is NaN.
  EXPECT_TRUE(std::isnan(s4->values[6 * s4->cols + 6]));
}

TEST(CogWindowRead, WindowRules) {
  TiffSpec spec = ramp(40, 30, 16);
  spec.values[5 * 40 + 2] = 12000.0f;  // inside the step-4 cell of columns 0-3, rows 4-7
  spec.values[9 * 40 + 9] = -1000.0f;
  Served served(build_tiff(spec).bytes);
  const auto client = no_cache_client();
  const auto& v = spec.values;

  // Columns 10 to 12 read 8 to 14; rows 3 to 4 read 1 to 6.
  auto w = decode_geotiff(client, served.url(), Box{1010.2, 1995.5, 1012.9, 1996.5}, 0);
  ASSERT_TRUE(w) << w.error().full_text();
  // A step of 0 acts as 1: the window has one cell per pixel and the same margin of two.
  EXPECT_EQ(w->cols, 7u);
  EXPECT_EQ(w->rows, 6u);
  EXPECT_EQ(w->origin_x, 1008.0);
  EXPECT_EQ(w->origin_y, 1999.0);
  EXPECT_EQ(w->values[0], v[1 * 40 + 8]);

  // Step 4 from column 10: starts at column 0; the 12000 poisons its cell.
  auto s = decode_geotiff(client, served.url(), Box{1010.0, 1990.0, 1011.0, 1995.0}, 4);
  ASSERT_TRUE(s) << s.error().full_text();
  // Column 10 less 8 pixels of margin is 2, then rounded down to a multiple of the step, which
  // gives 0.
  EXPECT_EQ(s->origin_x, 1000.0);
  EXPECT_EQ(s->origin_y, 2000.0);
  EXPECT_EQ(s->cell_width, 4.0);
  EXPECT_TRUE(std::isnan(s->values[1 * s->cols + 0]));
  EXPECT_EQ(s->values[0], v[3 * 40 + 3]);  // maximum of columns 0-3, rows 0-3
  // This cell covers the pixel holding -1000, yet it keeps its maximum, 110.11 from column 11, row
  // 11. A height that is too low loses to its neighbours, while one that is too high wins and
  // blanks the cell.
  EXPECT_EQ(s->values[2 * s->cols + 2], v[11 * 40 + 11]);

  // A height of -1000 m is no data in a window.
  auto low = decode_geotiff(client, served.url(), Box{1009.5, 1990.5, 1009.5, 1990.5}, 1);
  ASSERT_TRUE(low) << low.error().full_text();
  // The box is a single point in pixel (9, 9), so the window is that pixel with its margin,
  // columns 7 to 11, and the pixel lands in cell (2, 2).
  EXPECT_EQ(low->origin_x, 1007.0);
  EXPECT_EQ(low->origin_y, 1993.0);
  EXPECT_TRUE(std::isnan(low->values[2 * low->cols + 2]));
  EXPECT_EQ(low->values[2 * low->cols + 3], v[9 * 40 + 10]);

  // A box east of the image: one column made from the last pixel columns.
  auto east = decode_geotiff(client, served.url(), Box{1100.0, 1990.0, 1110.0, 1992.0}, 1);
  ASSERT_TRUE(east) << east.error().full_text();
  EXPECT_EQ(east->cols, 1u);
  EXPECT_EQ(east->origin_x, 1039.0);
  // Rows still follow the box: y = 1992 is row 8, less the margin gives 6, so the value is (39 +
  // 6000) / 100 = 60.39.
  EXPECT_EQ(east->values[0], v[6 * 40 + 39]);
}

TEST(CogWindowRead, ErrorsNameTheFile) {
  const auto client = no_cache_client();
  TiffSpec plain = ramp(8, 8, 0);
  plain.tiepoint.clear();
  plain.scale.clear();
  Served served(build_tiff(plain).bytes);
  const Box box{0, 0, 1, 1};

  auto missing = decode_geotiff(client, served.server.url("/absent.tif"), box, 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "GeoTIFF distant illisible : " + served.server.url("/absent.tif"));
  ASSERT_TRUE(missing.error().cause);

  auto bare = decode_geotiff(client, served.url(), box, 1);
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().full_text(), "GeoTIFF sans géoréférencement : " + served.url());

  // A tile whose data lie beyond the end of the file.
  TiffSpec broken = ramp(32, 32, 16);
  // Tag 324 holds the tile offsets. The directory is intact, so opening succeeds and the failure
  // comes when a block is read.
  broken.forced = {{324, 0x10000000u}};
  Served served2(build_tiff(broken).bytes);
  auto bad = decode_geotiff(client, served2.url(), Box{1000, 1970, 1001, 1971}, 1);
  ASSERT_FALSE(bad);
  // rfind with position 0 tests the start of the message, so the details after the prefix are free
  // to change.
  EXPECT_EQ(bad.error().message.rfind("bloc interne ", 0), 0u) << bad.error().full_text();
}

TEST(CogWindowRead, FetchesOnlyTheBlocksItNeeds) {
  // 2048 × 2048 float32 in 256 × 256 tiles: 16 MiB, 8 blocks of data.
  TiffSpec spec;
  spec.width = 2048;
  spec.height = 2048;
  spec.tile_width = 256;
  spec.tile_height = 256;
  spec.tiepoint = {0, 0, 0, 0.0, 2048.0, 0};
  spec.scale = {1.0, 1.0, 0};
  spec.values.assign(2048 * 2048, 0.0f);
  // The remainder keeps values below 7919, whole numbers that a float holds exactly and well under
  // the 12000 that a window turns into NaN.
  for (std::size_t i = 0; i < spec.values.size(); ++i) spec.values[i] = static_cast<float>(i % 7919);
  const auto built = build_tiff(spec);
  ASSERT_GT(built.bytes.size(), 8 * cog::block_size);
  Served served(built.bytes);
  const auto client = no_cache_client();

  // Pixels 600..700 east, rows 600..700: tile (2, 2) only, index 18.
  auto w = decode_geotiff(client, served.url(), Box{600.5, 2048.0 - 700.5, 700.5, 2048.0 - 600.5}, 1);
  ASSERT_TRUE(w) << w.error().full_text();
  // Tiles are 256 wide, so columns 598 to 702, margin included, lie in tile column 2, and rows
  // likewise: 2 × 8 + 2 = 18. The first cell is pixel (598, 598).
  EXPECT_EQ(w->values[0], spec.values[598 * 2048 + 598]);

  std::set<std::uint64_t> expected = {0};  // header and directory
  expected.insert(built.chunk_offsets[18] / cog::block_size);
  // The tile may straddle a block boundary, so the block of its last byte counts too; the set
  // merges the two when they are the same.
  expected.insert((built.chunk_offsets[18] + built.chunk_bytes - 1) / cog::block_size);
  std::set<std::uint64_t> fetched;
  for (const auto& req : served.server.requests()) {
    const std::string range = req.header("range");
    ASSERT_EQ(range.rfind("bytes=", 0), 0u) << range;
    const std::uint64_t start = std::stoull(range.substr(6));
    EXPECT_EQ(start % cog::block_size, 0u);
    // insert reports false for a block already seen, so a block requested again fails here even
    // though the sets would still match.
    EXPECT_TRUE(fetched.insert(start / cog::block_size).second) << "block fetched twice";
  }
  EXPECT_EQ(fetched, expected);
}

TEST(CogReaderBlocks, ReadsStopAtBlockEnds) {
  std::string bytes(cog::block_size + 100, '\0');
  // 31 is odd, so any 256 bytes in a row are all different and a read from a nearby wrong position
  // shows up.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  Served served(bytes);
  const auto client = no_cache_client();
  cog::CogReader reader{served.url(), client, {}, 0};
  char buf[8];
  cog::seek(reader, cog::block_size - 2);
  EXPECT_EQ(served.server.request_count(), 0u);  // seeking fetches nothing
  auto first = cog::read(reader, buf, 8);
  ASSERT_TRUE(first);
  // Two bytes remain before the block ends, so a read of 8 returns 2 although the file goes on.
  // Callers must loop and not take a short read for the end.
  EXPECT_EQ(*first, 2u);
  EXPECT_EQ(buf[1], bytes[cog::block_size - 1]);
  EXPECT_EQ(reader.blocks.size(), 1u);
  auto second = cog::read(reader, buf, 8);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, 8u);
  EXPECT_EQ(buf[0], bytes[cog::block_size]);
  EXPECT_EQ(reader.blocks.size(), 2u);
  cog::seek(reader, cog::block_size + 98);
  EXPECT_EQ(*cog::read(reader, buf, 8), 2u);
  EXPECT_EQ(*cog::read(reader, buf, 8), 0u);  // end of the file
  // Five reads cost two requests, one per block: blocks already held are reused, and reading at
  // the end of the file asks for nothing.
  EXPECT_EQ(served.server.request_count(), 2u);

  cog::CogReader absent{served.server.url("/none"), client, {}, 0};
  auto failed = cog::read(absent, buf, 8);
  // A failed fetch is an error and not a count of 0, which would look like the end of the file.
  ASSERT_FALSE(failed);
  EXPECT_FALSE(failed.error().message.empty());
}

}  // namespace
}  // namespace lindoveau::geotiff
