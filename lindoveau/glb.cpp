/*
 * Builds a binary glTF file holding one terrain mesh from a grid of heights. write_glb thins the
 * grid, computes positions, normals, texture coordinates and triangles, and has add_view append
 * each array to a single buffer. The JSON refers to those arrays by number, so the order of the
 * add_view calls, the accessors and the indices in the JSON must change together. Both parts are
 * padded before their lengths go into the header.
 */
#include "lindoveau/glb.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "common/saturating_cast.hpp"
#include "json/write.hpp"
#include "lindoveau/invariant.hpp"

namespace lindoveau::glb {

namespace {

using json::Array;
using json::Member;
using json::Object;
using json::Value;

constexpr std::uint32_t array_buffer = 34962;
constexpr std::uint32_t element_array_buffer = 34963;

// A view, not a copy: the vector must neither die nor grow while the span is in use.
template <class T>
std::span<const std::uint8_t> as_bytes_of(const std::vector<T>& v) {
  return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * sizeof(T)};
}

// GLB chunk lengths must be multiples of 4; JSON is filled with spaces and binary data with zeros.
void pad4(std::string& s, char fill) {
  while (s.size() % 4 != 0) s.push_back(fill);
}

// Writes the low byte first whatever the machine's own order, as GLB requires: 28 becomes 1c 00 00
// 00.
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
}

// The count is in elements, not floats. write_glb later inserts members by position, so the order
// here matters to it.
Value accessor(std::uint64_t view, std::uint32_t component, std::uint64_t count, const char* type) {
  return Object{{"bufferView", view}, {"componentType", component}, {"count", count}, {"type", type}};
}

Value vec3(const std::array<float, 3>& v) {
  return Array{static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2])};
}

}  // namespace

// Rounds up so that the thinned side stays within max_side: 2500 columns for a limit of 1000 give
// step 3 and 834 vertices. A smaller grid keeps step 1.
std::uint64_t decimation_step(std::uint64_t cols, std::uint64_t rows, std::uint64_t max_side) {
  const double ratio = std::ceil(static_cast<double>(std::max(cols, rows)) / static_cast<double>(max_side));
  return std::max<std::uint64_t>(common::saturating_cast<std::uint64_t>(ratio), 1);
}

// Padding comes before the offset is taken, so each view starts on a multiple of 4: after 10 bytes
// the next starts at 12. byteLength leaves the padding out. Returns the new view's number.
std::uint64_t add_view(Array& views, std::string& buffer, std::span<const std::uint8_t> bytes, bool has_target,
                       std::uint32_t target) {
  pad4(buffer, '\0');
  const std::uint64_t offset = buffer.size();
  buffer.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  Object view{{"buffer", 0}, {"byteLength", static_cast<std::uint64_t>(bytes.size())}, {"byteOffset", offset}};
  if (has_target) view.push_back({"target", target});
  views.push_back(std::move(view));
  return views.size() - 1;
}

Result<GlbMesh> write_glb(const raster::FloatGrid& grid, double z_ref, const std::optional<std::string>& texture,
                          std::uint64_t max_mesh_side) {
  const std::uint64_t cols = grid.spec.width;
  const std::uint64_t rows = grid.spec.height;
  // The counts below subtract 1 from cols and rows, which would wrap at 0, and h indexes the
  // values without a check.
  LINDOVEAU_ENSURE(cols > 0 && rows > 0 && grid.values.size() >= cols * rows, "grille de hauteurs incomplète");
  const double cell = grid.spec.cell_size;
  const std::uint64_t s = decimation_step(cols, rows, max_mesh_side);
  // Vertices sit on columns 0, s, 2s and so on: 10 columns with step 4 give columns 0, 4 and 8, so
  // nx is 3.
  const std::uint64_t nx = (cols - 1) / s + 1;
  const std::uint64_t ny = (rows - 1) / s + 1;
  const std::uint64_t n = nx * ny;
  const auto h = [&](std::uint64_t c, std::uint64_t r) { return grid.values[r * cols + c]; };

  std::vector<float> positions;
  std::vector<float> normals;
  std::vector<float> uvs;
  positions.reserve(n * 3);
  normals.reserve(n * 3);
  uvs.reserve(n * 2);
  std::array<float, 3> lo{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::infinity()};
  // Bounds start inverted, so the first number met sets both.
  std::array<float, 3> hi{-lo[0], -lo[1], -lo[2]};
  const float zr = static_cast<float>(z_ref);
  for (std::uint64_t j = 0; j < ny; ++j) {
    const std::uint64_t r = j * s;
    for (std::uint64_t i = 0; i < nx; ++i) {
      const std::uint64_t c = i * s;
      // Uses cell centres, with y up and z growing southwards, hence the minus sign on the
      // northing. The sums are done in double and narrowed last, to lose less of large
      // coordinates.
      const std::array<float, 3> p{static_cast<float>(grid.spec.min_x + cell * (static_cast<double>(c) + 0.5)),
                                   static_cast<float>(static_cast<double>(h(c, r)) - z_ref),
                                   static_cast<float>(-(grid.spec.max_y - cell * (static_cast<double>(r) + 0.5)))};
      for (int k = 0; k < 3; ++k) {
        positions.push_back(p[k]);
        // A NaN height stays in the positions but must not reach the bounds.
        if (!std::isnan(p[k])) {
          lo[k] = std::min(lo[k], p[k]);
          hi[k] = std::max(hi[k], p[k]);
        }
      }
      // Neighbours one step away are clamped to the grid, so edges use a one-sided slope over the
      // real distance. With 10 columns and step 4, column 0 uses 0 to 4 and column 4 uses 0 to 8.
      // On a single column both coincide, and the distance of 1 avoids dividing by zero.
      const std::uint64_t ce = std::min(c + s, cols - 1);
      const std::uint64_t cw = c >= s ? c - s : 0;
      const std::uint64_t rs = std::min(r + s, rows - 1);
      const std::uint64_t rn = r >= s ? r - s : 0;
      const float dx = static_cast<float>(cell) * static_cast<float>(ce == cw ? 1 : ce - cw);
      const float dz = static_cast<float>(cell) * static_cast<float>(rs == rn ? 1 : rs - rn);
      const float gx = ((h(ce, r) - zr) - (h(cw, r) - zr)) / dx;
      const float gz = ((h(c, rs) - zr) - (h(c, rn) - zr)) / dz;
      // The normal is (-gx, 1, -gz) scaled to length 1; flat ground gives (0, 1, 0).
      const float len = std::sqrt(gx * gx + 1.0f + gz * gz);
      normals.push_back(-gx / len);
      normals.push_back(1.0f / len);
      normals.push_back(-gz / len);
      // Fractions of the full grid, not of the thinned one, so the texture must cover the whole
      // grid with its first row at the north.
      uvs.push_back(static_cast<float>((static_cast<double>(c) + 0.5) / static_cast<double>(cols)));
      uvs.push_back(static_cast<float>((static_cast<double>(r) + 0.5) / static_cast<double>(rows)));
    }
  }
  std::vector<std::uint32_t> indices;
  // Six indices for each square; the test keeps a single row or column at zero triangles.
  const std::uint64_t m = nx > 1 && ny > 1 ? 6 * (nx - 1) * (ny - 1) : 0;
  indices.reserve(m);
  for (std::uint64_t j = 0; j + 1 < ny; ++j) {
    for (std::uint64_t i = 0; i + 1 < nx; ++i) {
      const auto a = static_cast<std::uint32_t>(j * nx + i);
      const auto w = static_cast<std::uint32_t>(nx);
      // Both triangles run counter-clockwise seen from above, so their front faces up. With nx 3
      // and a 0 they are 0, 3, 1 and 1, 3, 4.
      indices.insert(indices.end(), {a, a + w, a + 1, a + 1, a + w, a + w + 1});
    }
  }

  Array views;
  std::string bin;
  add_view(views, bin, as_bytes_of(positions), true, array_buffer);
  add_view(views, bin, as_bytes_of(normals), true, array_buffer);
  add_view(views, bin, as_bytes_of(uvs), true, array_buffer);
  add_view(views, bin, as_bytes_of(indices), true, element_array_buffer);
  if (texture) {
    // Becomes view 4, the number the image entry uses.
    add_view(views, bin, {reinterpret_cast<const std::uint8_t*>(texture->data()), texture->size()}, false, 0);
  }
  pad4(bin, '\0');

  Object position = accessor(0, 5126, n, "VEC3").as_object();
  // glTF requires bounds on positions. They go between count and type, which keeps the members in
  // alphabetical order.
  position.insert(position.begin() + 3, Member{"max", vec3(hi)});
  position.insert(position.begin() + 4, Member{"min", vec3(lo)});
  Object pbr =
      texture
          ? Object{{"baseColorTexture", Object{{"index", 0}}}, {"metallicFactor", 0.0}, {"roughnessFactor", 1.0}}
          : Object{
                {"baseColorFactor", Array{0.45, 0.62, 0.35, 1.0}}, {"metallicFactor", 0.0}, {"roughnessFactor", 1.0}};
  Object root{
      {"accessors", Array{position, accessor(1, 5126, n, "VEC3"), accessor(2, 5126, n, "VEC2"),
                          accessor(3, 5125, static_cast<std::uint64_t>(indices.size()), "SCALAR")}},
      {"asset", Object{{"generator", "lindoveau 0.4.0"}, {"version", "2.0"}}},
      {"bufferViews", std::move(views)},
      {"buffers", Array{Object{{"byteLength", static_cast<std::uint64_t>(bin.size())}}}},
      {"extras", Object{{"step_m", static_cast<double>(s) * cell}, {"z_ref", z_ref}}},
  };
  if (texture) root.push_back({"images", Array{Object{{"bufferView", 4}, {"mimeType", "image/jpeg"}}}});
  root.push_back({"materials", Array{Object{{"name", "terrain"}, {"pbrMetallicRoughness", std::move(pbr)}}}});
  root.push_back(
      {"meshes", Array{Object{{"name", "terrain"},
                              {"primitives",
                               Array{Object{{"attributes", Object{{"NORMAL", 1}, {"POSITION", 0}, {"TEXCOORD_0", 2}}},
                                            {"indices", 3},
                                            {"material", 0}}}}}}});
  root.push_back({"nodes", Array{Object{{"mesh", 0}, {"name", "terrain"}}}});
  if (texture) {
    root.push_back(
        {"samplers", Array{Object{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 33071}, {"wrapT", 33071}}}});
  }
  root.push_back({"scene", 0});
  root.push_back({"scenes", Array{Object{{"nodes", Array{0}}}}});
  if (texture) root.push_back({"textures", Array{Object{{"sampler", 0}, {"source", 0}}}});

  std::string text = json::write_compact(Value(std::move(root)), json::KeyOrder::sorted);
  pad4(text, ' ');
  GlbMesh mesh;
  // 28 is the 12-byte file header plus two 8-byte chunk headers.
  mesh.bytes.reserve(28 + text.size() + bin.size());
  mesh.bytes.append("glTF");
  put_u32(mesh.bytes, 2);
  put_u32(mesh.bytes, static_cast<std::uint32_t>(28 + text.size() + bin.size()));
  put_u32(mesh.bytes, static_cast<std::uint32_t>(text.size()));
  mesh.bytes.append("JSON");
  mesh.bytes.append(text);
  put_u32(mesh.bytes, static_cast<std::uint32_t>(bin.size()));
  // The chunk type is four bytes, the last a NUL, which is appended separately.
  mesh.bytes.append("BIN", 3);
  mesh.bytes.push_back('\0');
  mesh.bytes.append(bin);
  mesh.vertices = n;
  mesh.triangles = m / 3;
  return mesh;
}

}  // namespace lindoveau::glb
