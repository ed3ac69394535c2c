/*
 * Checks the GLB reader from the outside in: the container's lengths, then accessors, meshes,
 * materials and nodes. Files are assembled in memory by small helpers, and most cases alter one
 * thing in an otherwise valid file and compare the exact error text. The texts matter because they
 * end up in the warning shown when a cart model cannot be read. Later stages rely on earlier ones:
 * a mesh is read through its accessors, and its material index refers to handles made beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "json/parse.hpp"
#include "quorvane/travel/glb.hpp"
#include "quorvane/travel/tests/glb_util.hpp"

namespace quorvane::travel {
namespace {

using namespace testing;

// An unexpected success is recorded as a failure and gives an empty text, so the caller's
// comparison fails as well instead of reading an error that is not there.
std::string open_error(const std::vector<std::uint8_t>& bytes) {
  auto doc = glb_open(bytes);
  EXPECT_FALSE(doc.has_value());
  return doc ? std::string{} : doc.error();
}

TEST(TravelGlb, OpenChecksEveryLengthAgainstTheFile) {
  // The offsets used below follow from this file. The header takes 12 bytes, the JSON length sits
  // at 12, its type at 16 and its text at 20. The 7 characters are padded to 8, so the binary
  // length sits at 28, its type at 32 and its data at 36.
  const auto good = make_glb(R"({"a":1})", {1, 2, 3, 4});
  auto doc = glb_open(good);
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->bin, (std::vector<std::uint8_t>{1, 2, 3, 4}));

  EXPECT_EQ(open_error({'g', 'l', 'T'}), "pas un fichier GLB");
  EXPECT_EQ(open_error(std::vector<std::uint8_t>(20, 'x')), "pas un fichier GLB");
  // The magic is right, but the file stops inside the JSON chunk's length and type.
  std::vector<std::uint8_t> short15(good.begin(), good.begin() + 15);
  EXPECT_EQ(open_error(short15), "GLB tronqué");

  // JSON length past the end (also the largest length: no overflow).
  for (std::uint32_t j : {1000u, 0xFFFFFFFFu}) {
    auto bad = good;
    for (int i = 0; i < 4; ++i) bad[12 + i] = static_cast<std::uint8_t>(j >> (8 * i));
    EXPECT_EQ(open_error(bad), "JSON tronqué") << j;
  }
  // Ends right after the JSON chunk.
  std::vector<std::uint8_t> no_bin(good.begin(), good.begin() + 20 + 8);
  EXPECT_EQ(open_error(no_bin), "GLB tronqué");
  // Binary length past the end, up to the largest.
  for (std::uint32_t b : {5u, 0xFFFFFFFFu}) {
    auto bad = good;
    for (int i = 0; i < 4; ++i) bad[28 + i] = static_cast<std::uint8_t>(b >> (8 * i));
    EXPECT_EQ(open_error(bad), "binaire tronqué") << b;
  }
  // A JSON parse error is reported before the binary chunk is looked at.
  auto broken = make_glb(R"({"a":})", {});
  // Cutting the file after the JSON chunk gives it two faults. The parse error, which names its
  // line, must be the one reported.
  broken.resize(20 + 8);
  EXPECT_NE(open_error(broken).find("line 1"), std::string::npos);
  // Chunk type and version are not read; trailing bytes are ignored.
  auto odd = good;
  odd[4] = 7;
  odd[16] = 'X';
  odd.push_back(9);
  EXPECT_TRUE(glb_open(odd).has_value());
}

// A file that does not open is recorded as a failure and replaced by an empty document, so the
// test goes on without reading a missing value.
GlbDoc doc_of(const std::string& json, const std::vector<std::uint8_t>& bin) {
  auto doc = glb_open(make_glb(json, bin));
  EXPECT_TRUE(doc.has_value()) << (doc ? "" : doc.error());
  return doc ? std::move(*doc) : GlbDoc{};
}

TEST(TravelGlb, AccessorErrors) {
  struct Case {
    std::string accessor;
    std::string error;
  };
  // The binary chunk is 36 bytes, exactly three vectors of three floats. Counts must be JSON
  // integers: neither 3.0 nor "3" passes. Four elements need 48 bytes, and three from offset 1
  // need 37. The largest count would overflow when multiplied by 12. In the last case 8 + (2^64 −
  // 1) would wrap to 7, and 7 + 12 would seem to fit.
  const Case cases[] = {
      {R"({"componentType":5126,"count":1})", "bufferView"},
      {R"({"bufferView":-1,"componentType":5126,"count":1})", "bufferView"},
      {R"({"bufferView":0,"componentType":5126,"count":3.0})", "count"},
      {R"({"bufferView":0,"componentType":5126,"count":"3"})", "count"},
      {R"({"bufferView":0,"componentType":5123,"count":1})", "accesseur 0 : type inattendu"},
      {R"({"bufferView":0,"count":1})", "accesseur 0 : type inattendu"},
      {R"({"bufferView":0,"componentType":5126,"count":4})", "accesseur hors du binaire"},
      {R"({"bufferView":0,"byteOffset":1,"componentType":5126,"count":3})", "accesseur hors du binaire"},
      {R"({"bufferView":0,"componentType":5126,"count":18446744073709551615})", "accesseur hors du binaire"},
      {R"({"bufferView":1,"byteOffset":18446744073709551615,"componentType":5126,"count":1})",
       "accesseur hors du binaire"},
  };
  const std::vector<std::uint8_t> bin(36, 0);
  for (const auto& c : cases) {
    const auto doc = doc_of(R"({"bufferViews":[{"byteOffset":0},{"byteOffset":8}],"accessors":[)" + c.accessor + "]}",
                            bin);
    auto r = glb_accessor(doc, 0, gltf_float, 3);
    ASSERT_FALSE(r.has_value()) << c.accessor;
    EXPECT_EQ(r.error(), c.error) << c.accessor;
  }
  const auto doc = doc_of(R"({"accessors":[{"bufferView":0,"componentType":5126,"count":3}]})", bin);
  EXPECT_EQ(glb_accessor(doc, 1, gltf_float, 3).error(), "bufferView");  // past the end
  // A missing buffer view counts as one starting at byte 0, so the whole chunk is returned.
  EXPECT_EQ(glb_accessor(doc, 0, gltf_float, 3)->size(), 36u);  // view missing: offset 0
}

TEST(TravelGlb, ReadsATriangleMesh) {
  const auto doc =
      doc_of("{" + triangle_accessors() + R"(,"meshes":[)" + triangle_mesh("body") + "]}", triangle_bin());
  ModelStore store;
  // A primitive names its material by index, so the handles must be in the order of the file's
  // material list.
  const std::vector<engine::MaterialHandle> mats{store.add_material({})};
  auto parts = glb_meshes(doc, mats, store, "body");
  ASSERT_TRUE(parts.has_value()) << parts.error();
  ASSERT_EQ(parts->size(), 1u);
  EXPECT_EQ((*parts)[0].material, mats[0]);
  EXPECT_EQ((*parts)[0].transform, engine::Transform{});
  const engine::Mesh* mesh = store.mesh((*parts)[0].mesh);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->positions[1], glm::vec3(1, 0, 0));
  EXPECT_EQ(mesh->normals[2], glm::vec3(0, 0, 1));
  EXPECT_EQ(mesh->indices, (std::vector<std::uint32_t>{0, 1, 2}));
}

// Positions and normals interleaved in one view (24 bytes per vertex, the
// normal 12 bytes in), as exporters write them: each accessor reads its own
// elements, not its neighbour's.
TEST(TravelGlb, ReadsAnInterleavedMesh) {
  std::vector<std::uint8_t> bin;
  const float pos[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
  const float nor[3][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  // Vertex v starts at byte 24 × v: positions lie at 0, 24 and 48, normals at 12, 36 and 60. The
  // three indices follow from byte 72 and bring the chunk to 84 bytes.
  for (int v = 0; v < 3; ++v) {
    for (float f : pos[v]) put_f32(bin, f);
    for (float f : nor[v]) put_f32(bin, f);
  }
  for (std::uint32_t i : {0u, 1u, 2u}) put_u32(bin, i);
  auto json = [](const std::string& stride) {
    return R"({"bufferViews":[{"byteOffset":0,"byteLength":72,"byteStride":)" + stride +
           R"(},{"byteOffset":72,"byteLength":12}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3},{"bufferView":0,"byteOffset":12,"componentType":5126,"count":3},
{"bufferView":1,"componentType":5125,"count":3}],"meshes":[)" +
           triangle_mesh("body") + "]}";
  };
  const auto doc = doc_of(json("24"), bin);
  ModelStore store;
  const std::vector<engine::MaterialHandle> mats{store.add_material({})};
  auto parts = glb_meshes(doc, mats, store, "body");
  ASSERT_TRUE(parts.has_value()) << parts.error();
  const engine::Mesh* mesh = store.mesh((*parts)[0].mesh);
  ASSERT_NE(mesh, nullptr);
  // Reading the data as if it were packed would give the first normal, {0, 0, 1}, as the second
  // position.
  EXPECT_EQ(mesh->positions, (std::vector<glm::vec3>{{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}));
  EXPECT_EQ(mesh->normals, (std::vector<glm::vec3>{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}));

  // A stride that cannot hold one element is refused; one whose last
  // element runs past the binary chunk is out of it.
  const auto narrow = doc_of(json("8"), bin);
  EXPECT_EQ(glb_meshes(narrow, mats, store, "body").error(), "accesseur 0 : byteStride plus petit qu'un élément");
  // With a stride of 40 the third position would end at 2 × 40 + 12 = 92, past the 84 bytes there
  // are.
  const auto wide = doc_of(json("40"), bin);
  EXPECT_EQ(glb_meshes(wide, mats, store, "body").error(), "accesseur hors du binaire");
  // A stride equal to the element is the packed layout.
  const auto packed = doc_of(json("12"), bin);
  auto first = glb_accessor(packed, 0, gltf_float, 3);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, std::vector<std::uint8_t>(bin.begin(), bin.begin() + 36));
}

TEST(TravelGlb, MeshErrors) {
  struct Case {
    std::string meshes;
    std::vector<std::uint8_t> bin;
    std::string accessors;
    std::string error;
  };
  const auto tri = triangle_bin();
  // Names are matched with their case, so Body is not body. Material 1 is unknown because only one
  // handle is passed in. `triangle_bin(3)` puts in index 3, one past the last of three vertices.
  // Index types 5123 and 5121, the 16-bit and 8-bit ones of glTF, are refused: indices are read as
  // 32-bit values only.
  const Case cases[] = {
      {R"("meshes":{})", tri, triangle_accessors(), "maillages"},
      {R"("meshes":[)" + triangle_mesh("Body") + "]", tri, triangle_accessors(), "maillage body absent"},
      {R"("meshes":[{"name":"body"}])", tri, triangle_accessors(), "primitives"},
      {R"("meshes":[{"name":"body","primitives":[{"attributes":{"NORMAL":1},"indices":2,"material":0}]}])", tri,
       triangle_accessors(), "POSITION absent"},
      {R"("meshes":[{"name":"body","primitives":[{"attributes":{"POSITION":0},"indices":2,"material":0}]}])", tri,
       triangle_accessors(), "NORMAL absent"},
      {R"("meshes":[{"name":"body","primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"material":0}]}])", tri,
       triangle_accessors(), "indices absents"},
      {R"("meshes":[{"name":"body","primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2}]}])", tri,
       triangle_accessors(), "matériau"},
      {R"("meshes":[)" + triangle_mesh("body", 1) + "]", tri, triangle_accessors(), "matériau inconnu"},
      {R"("meshes":[)" + triangle_mesh("body") + "]", triangle_bin(3), triangle_accessors(),
       "maillage body incohérent"},
      {R"("meshes":[)" + triangle_mesh("body") + "]", tri, triangle_accessors("5123"),
       "accesseur 2 : type inattendu"},
      {R"("meshes":[)" + triangle_mesh("body") + "]", tri, triangle_accessors("5121"),
       "accesseur 2 : type inattendu"},
  };
  for (const auto& c : cases) {
    const auto doc = doc_of("{" + c.accessors + "," + c.meshes + "}", c.bin);
    // A fresh store for each case keeps one failure from affecting the next.
    ModelStore store;
    const std::vector<engine::MaterialHandle> mats{store.add_material({})};
    auto parts = glb_meshes(doc, mats, store, "body");
    ASSERT_FALSE(parts.has_value()) << c.meshes;
    EXPECT_EQ(parts.error(), c.error) << c.meshes;
  }
}

TEST(TravelGlb, MeshEdgeCases) {
  ModelStore store;
  const std::vector<engine::MaterialHandle> mats{store.add_material({}), store.add_material({})};
  // The largest valid index passes; the first of two same-named meshes is used.
  auto doc = doc_of("{" + triangle_accessors() + R"(,"meshes":[)" + triangle_mesh("body", 1) + "," +
                        triangle_mesh("body", 5) + "]}",
                    triangle_bin(2));
  auto parts = glb_meshes(doc, mats, store, "body");
  ASSERT_TRUE(parts.has_value()) << parts.error();
  EXPECT_EQ((*parts)[0].material, mats[1]);

  // Empty primitives: no parts; accessors of count 0: an empty mesh.
  doc = doc_of(R"({"meshes":[{"name":"body","primitives":[]}]})", {});
  EXPECT_TRUE(glb_meshes(doc, mats, store, "body")->empty());
  // Zero elements need zero bytes, which fit even into an empty chunk. The part exists, with a
  // mesh that has no vertices.
  doc = doc_of(
      R"({"accessors":[{"bufferView":0,"componentType":5126,"count":0},{"bufferView":0,"componentType":5125,"count":0}],
          "meshes":[{"name":"body","primitives":[{"attributes":{"POSITION":0,"NORMAL":0},"indices":1,"material":0}]}]})",
      {});
  parts = glb_meshes(doc, mats, store, "body");
  ASSERT_TRUE(parts.has_value()) << parts.error();
  EXPECT_TRUE(store.mesh((*parts)[0].mesh)->positions.empty());
}

TEST(TravelGlb, MaterialsKeepTheirFactorsWithOurDefaults) {
  auto materials = json::parse(R"([
    {"pbrMetallicRoughness":{"baseColorFactor":[0.5,0.25,1,0.2],"roughnessFactor":0.3,"metallicFactor":1},
     "emissiveFactor":[1,2,3]},
    {},
    7,
    {"pbrMetallicRoughness":{"baseColorFactor":[0.5,"x"],"roughnessFactor":"1"}}
  ])");
  ASSERT_TRUE(materials.has_value());
  ModelStore store;
  const auto handles = glb_materials(*materials, store);
  // An entry that is not an object still gets a handle. Dropping it would shift the handles after
  // it, and primitives would pick the wrong material.
  ASSERT_EQ(handles.size(), 4u);
  const auto& a = *store.material(handles[0]);
  // The file's alpha of 0.2 is not kept: the cart's materials are opaque, so it becomes 1.
  EXPECT_EQ(a.base_color, glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
  EXPECT_EQ(a.emissive, glm::vec3(1, 2, 3));
  EXPECT_FLOAT_EQ(a.perceptual_roughness, 0.3f);
  EXPECT_FLOAT_EQ(a.metallic, 1.0f);
  EXPECT_EQ(a.alpha_mode, engine::AlphaMode::Opaque);
  // glTF itself takes 1 for a missing roughness or metallic factor; here they are 0.6 and 0, so a
  // material without settings does not look like metal.
  for (std::size_t i : {1u, 2u}) {
    const auto& d = *store.material(handles[i]);
    EXPECT_EQ(d.base_color, glm::vec4(1.0f));
    EXPECT_EQ(d.emissive, glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(d.perceptual_roughness, 0.6f);
    EXPECT_FLOAT_EQ(d.metallic, 0.0f);
    EXPECT_FLOAT_EQ(d.reflectance, 0.5f);
  }
  const auto& partial = *store.material(handles[3]);
  // Defaults apply to single components: the first value is kept, while the text in second place
  // and the missing ones become 1. The roughness written as text counts as missing too.
  EXPECT_EQ(partial.base_color, glm::vec4(0.5f, 1.0f, 1.0f, 1.0f));
  EXPECT_FLOAT_EQ(partial.perceptual_roughness, 0.6f);
}

TEST(TravelGlb, NodesByName) {
  auto root = json::parse(R"({"nodes":[
    {"name":"a"},
    {"name":"b","rotation":[0,0,1],"translation":[1,2]},
    {"name":"b","translation":[9,9,9]},
    {"name":"c","rotation":[0,0,0,0],"scale":[2,2,2]}
  ]})");
  ASSERT_TRUE(root.has_value());
  auto a = glb_nodes(*root, "a");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->rotation, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(a->translation, glm::vec3(0.0f));
  auto b = glb_nodes(*root, "b");
  // The missing w is filled with 1, its value in the identity, and the result is normalised: (0,
  // 0, 1, 1) / √2 gives 0.707 for both z and w.
  EXPECT_NEAR(b->rotation.z, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(b->rotation.w, std::sqrt(0.5f), 1e-6f);
  // The first of the two nodes named b is used, and its missing z becomes 0.
  EXPECT_EQ(b->translation, glm::vec3(1, 2, 0));
  auto c = glb_nodes(*root, "c");
  // The node's scale of 2 is not taken over.
  EXPECT_EQ(c->scale, glm::vec3(1.0f));
  // A rotation of all zeros has length 0; dividing by it would give NaN, which would spread into
  // whatever is placed with this transform.
  EXPECT_TRUE(std::isfinite(c->rotation.w));
  EXPECT_EQ(glb_nodes(*root, "A").error(), "nœud A absent");
  // A `nodes` entry that is not an array is reported as such, not as a missing node.
  EXPECT_EQ(glb_nodes(*json::parse(R"({"nodes":{}})"), "a").error(), "nœuds");
}

}  // namespace
}  // namespace quorvane::travel
