/*
 * Reads meshes, materials and node poses out of a binary glTF file held in memory. glb_open splits
 * the bytes into a JSON tree and a binary block; glb_materials must run next, because glb_meshes
 * looks up its primitives' materials by index in the list it returns. Vertex and index data go
 * through glb_accessor, which checks every range against the binary block before copying. Failures
 * come back as a short French message in std::expected, without exceptions of their own.
 */
#include "quorvane/travel/glb.hpp"

#include <cmath>
#include <cstring>

#include "json/parse.hpp"

namespace quorvane::travel {
namespace {

using std::unexpected;

// Assembles a little-endian value whatever the host's byte order. The caller must have checked
// that at + 3 is inside b. The 64-bit result keeps sums such as 28 + j + b from wrapping.
std::uint64_t read_u32(std::span<const std::uint8_t> b, std::uint64_t at) {
  return std::uint64_t{b[at]} | (std::uint64_t{b[at + 1]} << 8) | (std::uint64_t{b[at + 2]} << 16) |
         (std::uint64_t{b[at + 3]} << 24);
}

// Null in, null out, like at below: lookups can be chained through absent or mistyped members,
// with one test at the end.
const json::Value* get(const json::Value* v, std::string_view key) {
  if (v == nullptr || !v->is_object()) return nullptr;
  return v->find(key);
}

const json::Value* at(const json::Value* v, std::uint64_t i) {
  if (v == nullptr || !v->is_array() || i >= v->as_array().size()) return nullptr;
  return &v->as_array()[i];
}

// A non-negative integer written without fraction or exponent; else none.
std::optional<std::uint64_t> index_of(const json::Value* v) {
  if (v == nullptr || v->kind() != json::Kind::unsigned_integer) return std::nullopt;
  return v->as_u64();
}

float number_or(const json::Value* array, std::uint64_t i, float fallback) {
  const json::Value* v = at(array, i);
  if (v == nullptr || !v->is_number()) return fallback;
  return static_cast<float>(v->as_double());
}

std::optional<float> number(const json::Value* v) {
  if (v == nullptr || !v->is_number()) return std::nullopt;
  return static_cast<float>(v->as_double());
}

bool name_is(const json::Value& v, std::string_view name) {
  const json::Value* n = get(&v, "name");
  return n != nullptr && n->is_string() && n->as_string() == name;
}

// The builtins return true on overflow, so out may be used only when these return true.
bool mul_ok(std::uint64_t a, std::uint64_t b, std::uint64_t& out) { return !__builtin_mul_overflow(a, b, &out); }
bool add_ok(std::uint64_t a, std::uint64_t b, std::uint64_t& out) { return !__builtin_add_overflow(a, b, &out); }

}  // namespace

std::expected<GlbDoc, std::string> glb_open(std::span<const std::uint8_t> bytes) {
  const std::uint64_t size = bytes.size();
  if (size < 4 || std::memcmp(bytes.data(), "glTF", 4) != 0) return unexpected("pas un fichier GLB");
  if (size < 16) return unexpected("GLB tronqué");
  // A 12-byte header comes first, then each chunk as a length, a type and its data. With j = 100
  // the JSON fills bytes 20 to 119, the next length sits at 120 and the binary data starts at 128.
  const std::uint64_t j = read_u32(bytes, 12);
  if (20 + j > size) return unexpected("JSON tronqué");
  const std::string_view text(reinterpret_cast<const char*>(bytes.data() + 20), j);
  auto parsed = json::parse(text);
  if (!parsed) {
    json::Error e = parsed.error();
    json::locate(e, text);
    return unexpected(e.text());
  }
  // Covers the four length bytes read next. A file that ends after its JSON chunk is refused here.
  if (24 + j > size) return unexpected("GLB tronqué");
  const std::uint64_t b = read_u32(bytes, 20 + j);
  if (28 + j + b > size) return unexpected("binaire tronqué");
  GlbDoc doc;
  doc.root = std::move(*parsed);
  doc.bin.assign(bytes.begin() + static_cast<std::ptrdiff_t>(28 + j),
                 bytes.begin() + static_cast<std::ptrdiff_t>(28 + j + b));
  return doc;
}

// Every array entry yields exactly one handle, even an entry that is not an object, because
// primitives refer to materials by position. Absent roughness and metalness become 0.6 and 0
// instead of glTF's defaults of 1.
std::vector<engine::MaterialHandle> glb_materials(const json::Value& materials, ModelStore& store) {
  std::vector<engine::MaterialHandle> out;
  if (!materials.is_array()) return out;
  for (const json::Value& m : materials.as_array()) {
    engine::StandardMaterial mat;
    mat.perceptual_roughness = 0.6f;
    mat.metallic = 0.0f;
    if (m.is_object()) {
      const json::Value* pbr = get(&m, "pbrMetallicRoughness");
      const json::Value* base = get(pbr, "baseColorFactor");
      // glTF colour factors are already linear, so there is no sRGB conversion. Without a base
      // colour the chained lookups give white.
      mat.base_color = {number_or(base, 0, 1.0f), number_or(base, 1, 1.0f), number_or(base, 2, 1.0f), 1.0f};
      const json::Value* em = get(&m, "emissiveFactor");
      mat.emissive = {number_or(em, 0, 0.0f), number_or(em, 1, 0.0f), number_or(em, 2, 0.0f)};
      mat.perceptual_roughness = number(get(pbr, "roughnessFactor")).value_or(0.6f);
      mat.metallic = number(get(pbr, "metallicFactor")).value_or(0.0f);
    }
    out.push_back(store.add_material(mat));
  }
  return out;
}

// Returns the elements tightly packed, whatever their spacing in the file: count * components * 4
// bytes. It handles only four-byte component types, and component_type must match the file's
// exactly.
std::expected<std::vector<std::uint8_t>, std::string> glb_accessor(const GlbDoc& doc, std::uint64_t index,
                                                                  std::uint64_t component_type,
                                                                  std::uint64_t components) {
  const json::Value* acc = at(get(&doc.root, "accessors"), index);
  const auto view_index = index_of(get(acc, "bufferView"));
  if (!view_index) return unexpected("bufferView");
  const json::Value* view = at(get(&doc.root, "bufferViews"), *view_index);
  const std::uint64_t view_offset = index_of(get(view, "byteOffset")).value_or(0);
  const std::uint64_t acc_offset = index_of(get(acc, "byteOffset")).value_or(0);
  const auto count = index_of(get(acc, "count"));
  if (!count) return unexpected("count");
  const auto type = index_of(get(acc, "componentType"));
  if (!type || *type != component_type) return unexpected("accesseur " + std::to_string(index) + " : type inattendu");
  std::uint64_t element = 0, length = 0, start = 0;
  if (!mul_ok(components, 4, element) || !mul_ok(*count, element, length) ||
      !add_ok(view_offset, acc_offset, start)) {
    return unexpected("accesseur hors du binaire");
  }
  // Elements of an interleaved view lie `byteStride` bytes apart; without
  // one (or 0) they are packed.
  const std::uint64_t stride = index_of(get(view, "byteStride")).value_or(0);
  // A smaller stride would make elements overlap. Refusing it also guarantees that the packed
  // length never exceeds the span checked below.
  if (stride != 0 && stride < element)
    return unexpected("accesseur " + std::to_string(index) + " : byteStride plus petit qu'un élément");
  const std::uint64_t step = stride != 0 ? stride : element;
  std::uint64_t span = 0, end = 0;
  // The last element needs no padding after it: 3 elements of 12 bytes with stride 24 span 2 * 24
  // + 12 = 60 bytes, not 72. Testing count first keeps count - 1 from wrapping at 0; an empty
  // accessor gives an empty result.
  if (*count > 0 && (!mul_ok(*count - 1, step, span) || !add_ok(span, element, span))) {
    return unexpected("accesseur hors du binaire");
  }
  if (!add_ok(start, span, end) || end > doc.bin.size()) return unexpected("accesseur hors du binaire");
  std::vector<std::uint8_t> out;
  // length is at most span, which fits in the binary block by now, so an absurd count cannot cause
  // a huge reservation.
  out.reserve(static_cast<std::size_t>(length));
  for (std::uint64_t i = 0; i < *count; ++i) {
    const auto* first = doc.bin.data() + start + i * step;
    out.insert(out.end(), first, first + element);
  }
  return out;
}

std::expected<std::vector<std::array<float, 3>>, std::string> glb_accessor_f32x3(const GlbDoc& doc,
                                                                                 std::uint64_t index) {
  auto bytes = glb_accessor(doc, index, gltf_float, 3);
  if (!bytes) return unexpected(bytes.error());
  std::vector<std::array<float, 3>> out(bytes->size() / 12);
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      // The four bytes are the float's bit pattern; memcpy moves them over without breaking the
      // aliasing rules.
      const std::uint32_t bits = static_cast<std::uint32_t>(read_u32(*bytes, i * 12 + c * 4));
      std::memcpy(&out[i][c], &bits, 4);
    }
  }
  return out;
}

// Takes the first mesh called name and makes one part per primitive. POSITION, NORMAL, 32-bit
// indices and a material are all required, and one bad primitive fails the whole call. The parts
// get an identity transform; a node's pose is read separately by glb_nodes.
std::expected<std::vector<MeshPart>, std::string> glb_meshes(const GlbDoc& doc,
                                                             const std::vector<engine::MaterialHandle>& materials,
                                                             ModelStore& store, std::string_view name) {
  const json::Value* meshes = get(&doc.root, "meshes");
  if (meshes == nullptr || !meshes->is_array()) return unexpected("maillages");
  const json::Value* mesh = nullptr;
  for (const json::Value& m : meshes->as_array()) {
    if (name_is(m, name)) {
      mesh = &m;
      break;
    }
  }
  const std::string who(name);
  if (mesh == nullptr) return unexpected("maillage " + who + " absent");
  const json::Value* prims = get(mesh, "primitives");
  if (prims == nullptr || !prims->is_array()) return unexpected("primitives");

  std::vector<MeshPart> parts;
  for (const json::Value& prim : prims->as_array()) {
    const json::Value* attrs = get(&prim, "attributes");
    const auto pos_index = index_of(get(attrs, "POSITION"));
    if (!pos_index) return unexpected("POSITION absent");
    auto positions = glb_accessor_f32x3(doc, *pos_index);
    if (!positions) return unexpected(positions.error());
    const auto normal_index = index_of(get(attrs, "NORMAL"));
    if (!normal_index) return unexpected("NORMAL absent");
    auto normals = glb_accessor_f32x3(doc, *normal_index);
    if (!normals) return unexpected(normals.error());
    const auto idx_index = index_of(get(&prim, "indices"));
    if (!idx_index) return unexpected("indices absents");
    auto idx_bytes = glb_accessor(doc, *idx_index, gltf_unsigned_int, 1);
    if (!idx_bytes) return unexpected(idx_bytes.error());
    std::vector<std::uint32_t> indices(idx_bytes->size() / 4);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint32_t>(read_u32(*idx_bytes, i * 4));

    // Needs one normal per position, whole triangles, and every index below the vertex count, so
    // that drawing never reaches past the vertices.
    bool consistent = normals->size() == positions->size() && indices.size() % 3 == 0;
    for (std::uint32_t i : indices) consistent = consistent && i < positions->size();
    if (!consistent) return unexpected("maillage " + who + " incohérent");
    const auto mat_index = index_of(get(&prim, "material"));
    if (!mat_index) return unexpected("matériau");
    if (*mat_index >= materials.size()) return unexpected("matériau inconnu");

    engine::Mesh m;
    m.positions.reserve(positions->size());
    for (const auto& p : *positions) m.positions.emplace_back(p[0], p[1], p[2]);
    m.normals.reserve(normals->size());
    for (const auto& n : *normals) m.normals.emplace_back(n[0], n[1], n[2]);
    m.indices = std::move(indices);
    parts.push_back(MeshPart{store.add_mesh(std::move(m)), materials[*mat_index], engine::Transform{}});
  }
  return parts;
}

// Reads only the rotation and translation of the first node with this name; parents, scale and
// matrix are not applied, so the pose is relative to the parent node.
std::expected<engine::Transform, std::string> glb_nodes(const json::Value& root, std::string_view name) {
  const json::Value* nodes = get(&root, "nodes");
  if (nodes == nullptr || !nodes->is_array()) return unexpected("nœuds");
  const json::Value* node = nullptr;
  for (const json::Value& n : nodes->as_array()) {
    if (name_is(n, name)) {
      node = &n;
      break;
    }
  }
  if (node == nullptr) return unexpected("nœud " + std::string(name) + " absent");
  const json::Value* rot = get(node, "rotation");
  // glTF stores a rotation as x, y, z, w, whereas glm's constructor takes w first. An absent
  // rotation falls back to w = 1, the identity, and [0, 0, 0, 2] is normalised to it.
  glm::quat q(number_or(rot, 3, 1.0f), number_or(rot, 0, 0.0f), number_or(rot, 1, 0.0f), number_or(rot, 2, 0.0f));
  const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // An all-zero rotation has no length to divide by: it is taken as none.
  q = len > 0.0f ? glm::quat(q.w / len, q.x / len, q.y / len, q.z / len) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const json::Value* tr = get(node, "translation");
  engine::Transform t;
  t.translation = {number_or(tr, 0, 0.0f), number_or(tr, 1, 0.0f), number_or(tr, 2, 0.0f)};
  t.rotation = q;
  return t;
}

}  // namespace quorvane::travel
