/*
 * Writes small height grids as binary glTF and takes the bytes apart again to check them.
 * parse_file verifies the container and returns the JSON document and the binary chunk; the tests
 * then read vertices, normals, texture coordinates and indices at offsets computed from the vertex
 * count. Flat and sloping grids cover the geometry, a short byte string covers the texture, and
 * large or one-column grids cover thinning and the empty case.
 */
#include "lindoveau/glb.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "json/parse.hpp"
#include "json/write.hpp"

namespace lindoveau::glb {
namespace {

// glTF is little-endian, so the loop starts from the highest byte. The cast to unsigned char
// prevents a byte above 127 from being sign-extended over the others.
std::uint32_t u32_at(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

float f32_at(const std::string& b, std::size_t at) {
  float f = 0;
  const std::uint32_t v = u32_at(b, at);
  std::memcpy(&f, &v, 4);
  return f;
}

struct Parsed {
  json::Value doc;
  std::string bin;
};

// Walks the container: a 12-byte header, then the JSON chunk with its length at 12 and text at 20,
// then the binary chunk with its length at 20 + j and data at 28 + j. Both lengths must be
// multiples of 4 and add up to the file size. The returned binary data keeps its padding.
Parsed parse_file(const std::string& bytes) {
  EXPECT_EQ(bytes.substr(0, 4), "glTF");
  EXPECT_EQ(u32_at(bytes, 4), 2u);
  EXPECT_EQ(u32_at(bytes, 8), bytes.size());
  const std::uint32_t j = u32_at(bytes, 12);
  EXPECT_EQ(j % 4, 0u);
  EXPECT_EQ(bytes.substr(16, 4), "JSON");
  const std::string text = bytes.substr(20, j);
  EXPECT_EQ(bytes.substr(24 + j, 4), std::string("BIN\0", 4));
  const std::uint32_t b = u32_at(bytes, 20 + j);
  EXPECT_EQ(b % 4, 0u);
  EXPECT_EQ(28 + j + b, bytes.size());
  auto doc = json::parse(text);
  EXPECT_TRUE(doc.has_value());
  // Compact and sorted: writing it back sorted gives the same text (bar padding).
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  EXPECT_EQ(json::write_compact(*doc, json::KeyOrder::sorted), trimmed);
  return {*doc, bytes.substr(28 + j, b)};
}

raster::FloatGrid grid(std::uint64_t w, std::uint64_t h, float value) {
  raster::FloatGrid g;
  // Cells of 2 m with the north-west corner at x = 100, y = 500. Vertices sit at cell centres, so
  // the first is at x = 101 and, with north along negative z, z = -499.
  g.spec = {w, h, 2.0, 100.0, 500.0};
  g.values.assign(w * h, value);
  return g;
}

TEST(Glb, FlatGridWithoutTexture) {
  const auto mesh = write_glb(grid(3, 2, 12.0f), 10.0, std::nullopt, 700);
  ASSERT_TRUE(mesh.has_value());
  EXPECT_EQ(mesh->vertices, 6u);
  // Two cells between three columns and one between two rows, at two triangles each.
  EXPECT_EQ(mesh->triangles, 4u);
  const auto p = parse_file(mesh->bytes);
  const auto& doc = p.doc;
  EXPECT_EQ(doc.find("images"), nullptr);
  EXPECT_EQ(doc.find("samplers"), nullptr);
  EXPECT_EQ(doc.find("textures"), nullptr);
  const auto& pbr = *doc.find("materials")->as_array()[0].find("pbrMetallicRoughness");
  EXPECT_EQ(json::write_compact(pbr),
            R"({"baseColorFactor":[0.45,0.62,0.35,1.0],"metallicFactor":0.0,"roughnessFactor":1.0})");
  EXPECT_EQ(json::write_compact(*doc.find("extras")), R"({"step_m":2.0,"z_ref":10.0})");
  EXPECT_EQ(json::write_compact(*doc.find("asset")), R"({"generator":"lindoveau 0.4.0","version":"2.0"})");
  const auto& views = doc.find("bufferViews")->as_array();
  ASSERT_EQ(views.size(), 4u);
  // Indices follow 6 positions of 12 bytes, 6 normals of 12 and 6 texture coordinates of 8: 72 +
  // 72 + 48 = 192. Four triangles of three 4-byte indices take 48.
  EXPECT_EQ(json::write_compact(views[3]), R"({"buffer":0,"byteLength":48,"byteOffset":192,"target":34963})");
  const auto& pos = doc.find("accessors")->as_array()[0];
  // Heights are relative to the reference: 12 - 10 = 2.
  EXPECT_EQ(json::write_compact(*pos.find("min")), "[101.0,2.0,-499.0]");
  EXPECT_EQ(json::write_compact(*pos.find("max")), "[105.0,2.0,-497.0]");
  // Vertex 4 = column 1, row 1; normals straight up; uv of that vertex.
  EXPECT_FLOAT_EQ(f32_at(p.bin, 4 * 12), 103.0f);
  EXPECT_FLOAT_EQ(f32_at(p.bin, 4 * 12 + 8), -497.0f);
  for (int v = 0; v < 6; ++v) EXPECT_FLOAT_EQ(f32_at(p.bin, 72 + static_cast<std::size_t>(v) * 12 + 4), 1.0f);
  // Texture coordinates also point at cell centres: (1 + 0.5) / 3 = 0.5 across and (1 + 0.5) / 2 =
  // 0.75 down.
  EXPECT_FLOAT_EQ(f32_at(p.bin, 144 + 4 * 8), 0.5f);
  EXPECT_FLOAT_EQ(f32_at(p.bin, 144 + 4 * 8 + 4), 0.75f);
  // First triangle a, a + nx, a + 1 (counter-clockwise from above).
  EXPECT_EQ(u32_at(p.bin, 192), 0u);
  EXPECT_EQ(u32_at(p.bin, 196), 3u);
  EXPECT_EQ(u32_at(p.bin, 200), 1u);
  // The sixth index closes the second triangle on the opposite corner of the cell, a + nx + 1 = 4.
  EXPECT_EQ(u32_at(p.bin, 212), 4u);
}

TEST(Glb, SlopeNormal) {
  auto g = grid(3, 3, 0.0f);
  for (std::uint64_t r = 0; r < 3; ++r) {
    for (std::uint64_t c = 0; c < 3; ++c) g.values[r * 3 + c] = static_cast<float>(c) * 2.0f;  // rises east 1:1
  }
  const auto mesh = write_glb(g, 0.0, std::nullopt, 700);
  const auto p = parse_file(mesh->bytes);
  const float k = 1.0f / std::sqrt(2.0f);
  // Vertex 4 is the centre, after 9 × 12 bytes of positions. The ground rises 2 m per 2 m cell
  // eastward, so the normal leans west by 45 degrees: -0.7071 in x and 0.7071 in y.
  EXPECT_NEAR(f32_at(p.bin, 9 * 12 + 4 * 12), -k, 1e-6);
  EXPECT_NEAR(f32_at(p.bin, 9 * 12 + 4 * 12 + 4), k, 1e-6);
}

TEST(Glb, TextureAndPadding) {
  const std::string jpeg = "\xff\xd8\xff\xe0\x01";
  const auto mesh = write_glb(grid(2, 2, 0.0f), 0.0, jpeg, 700);
  const auto p = parse_file(mesh->bytes);
  const auto& views = p.doc.find("bufferViews")->as_array();
  ASSERT_EQ(views.size(), 5u);
  // Four vertices take 48 + 48 + 32 bytes and six indices 24, so the image starts at 152. Its view
  // gives the true length of 5; the buffer is padded with zeros from 157 to 160.
  EXPECT_EQ(json::write_compact(views[4]), R"({"buffer":0,"byteLength":5,"byteOffset":152})");
  EXPECT_EQ(json::write_compact(*p.doc.find("buffers")), R"([{"byteLength":160}])");
  EXPECT_EQ(p.bin.substr(152, 5), jpeg);
  EXPECT_EQ(p.bin.substr(157), std::string(3, '\0'));
  EXPECT_EQ(json::write_compact(*p.doc.find("images")), R"([{"bufferView":4,"mimeType":"image/jpeg"}])");
  EXPECT_EQ(json::write_compact(*p.doc.find("samplers")),
            R"([{"magFilter":9729,"minFilter":9987,"wrapS":33071,"wrapT":33071}])");
  EXPECT_EQ(json::write_compact(*p.doc.find("textures")), R"([{"sampler":0,"source":0}])");
  EXPECT_EQ(
      json::write_compact(*p.doc.find("materials")),
      R"([{"name":"terrain","pbrMetallicRoughness":{"baseColorTexture":{"index":0},"metallicFactor":0.0,"roughnessFactor":1.0}}])");
}

TEST(Glb, Decimation) {
  // The step is the longer side over the limit, rounded up: 1400 / 700 is exactly 2, while one
  // more column needs 3.
  EXPECT_EQ(decimation_step(1400, 900, 700), 2u);
  EXPECT_EQ(decimation_step(1401, 900, 700), 3u);
  EXPECT_EQ(decimation_step(700, 10, 700), 1u);
  const auto big = write_glb(grid(1401, 900, 1.0f), 0.0, std::nullopt, 700);
  // At step 3, 1401 columns leave 467 and 900 rows leave 300.
  EXPECT_EQ(big->vertices, 467u * 300u);
  EXPECT_EQ(big->triangles, 2u * 466u * 299u);
  const auto wide = write_glb(grid(1400, 900, 1.0f), 0.0, std::nullopt, 700);
  EXPECT_EQ(wide->vertices, 700u * 450u);
  EXPECT_EQ(wide->triangles, 2u * 699u * 449u);
  // One column: no triangles, an empty index view.
  const auto thin = write_glb(grid(1, 4, 1.0f), 0.0, std::nullopt, 700);
  EXPECT_EQ(thin->vertices, 4u);
  EXPECT_EQ(thin->triangles, 0u);
  const auto p = parse_file(thin->bytes);
  // The index view and accessor are still written with zero size, so they keep their place at
  // position 3.
  EXPECT_EQ(json::write_compact(*p.doc.find("bufferViews")->as_array()[3].find("byteLength")), "0");
  EXPECT_EQ(json::write_compact(*p.doc.find("accessors")->as_array()[3].find("count")), "0");
}

}  // namespace
}  // namespace lindoveau::glb
