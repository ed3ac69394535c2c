/*
 * Checks the two sources of the cart: the one built in code and the one read from a GLB file, and
 * how `load_cart` chooses between them. Both fill the same `CartAssets` and put meshes and
 * materials into a `ModelStore` that only grows, apart from a failed read, which must put it back.
 * The tests therefore count store entries as well as parts. Part order matters, because parts are
 * addressed by index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "quorvane/settings/tests/temp_home.hpp"
#include "quorvane/travel/cart_model.hpp"
#include "quorvane/travel/cart_procedural.hpp"
#include "quorvane/travel/tests/glb_util.hpp"

namespace quorvane::travel {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Measures the mesh along its own y axis, before the part's transform: struts are modelled upright
// and only turned into place by their rotation.
float strut_length(const ModelStore& store, const MeshPart& part) {
  float lo = 1e9f, hi = -1e9f;
  for (const auto& p : store.mesh(part.mesh)->positions) {
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  return hi - lo;
}

// Every triangle faces the way its vertex normals point.
bool winding_follows_normals(const engine::Mesh& m) {
  // The cross product of two edges gives the side a triangle faces; it is compared with the sum of
  // its three vertex normals, so smooth shading does not upset the test. Triangles without area
  // have no facing and are passed over.
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
    const glm::vec3 n = glm::cross(b - a, c - a);
    if (glm::length(n) < 1e-9f) continue;
    if (glm::dot(n, m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]]) <= 0.0f) {
      return false;
    }
  }
  return true;
}

TEST(TravelCart, ProceduralCartHasEveryPartInOrder) {
  ModelStore store;
  const CartAssets cart = build_cart(store);
  EXPECT_EQ(store.materials.size(), 11u);
  ASSERT_EQ(cart.body_parts.size(), 36u);
  EXPECT_EQ(cart.steering_parts.size(), 5u);
  EXPECT_EQ(cart.wheel_parts.size(), 2u);
  ASSERT_EQ(cart.wheels.size(), 4u);
  // The part lists account for 43 meshes in all. Four wheels add none of their own: they are
  // placements of the two shared wheel parts.
  EXPECT_EQ(store.meshes.size(), 36u + 5u + 2u);
  EXPECT_EQ(cart.eye, glm::vec3(-0.27f, 1.52f, 0.16f));
  EXPECT_TRUE(cart.wheels[0].front && cart.wheels[1].front && !cart.wheels[2].front && !cart.wheels[3].front);
  for (const auto& w : cart.wheels) {
    EXPECT_FALSE(w.flipped);
    EXPECT_FLOAT_EQ(w.position.y, 0.23f);  // the tyre radius: wheels touch the ground
  }
  EXPECT_EQ(cart.wheels[1].position, glm::vec3(0.53f, 0.23f, -0.83f));
  // Canopy posts (parts 30 to 33) and the steering column (36).
  EXPECT_NEAR(strut_length(store, cart.body_parts[29]), 0.921f, 1e-3f);
  EXPECT_NEAR(strut_length(store, cart.body_parts[30]), 1.132f, 1e-3f);
  EXPECT_NEAR(strut_length(store, cart.body_parts[35]), 0.259f, 1e-3f);
  // A strut's mesh is centred on its own origin, so its translation is the midpoint of its two
  // ends.
  EXPECT_EQ(cart.body_parts[29].transform.translation, glm::vec3(-0.55f, (1.04f + 1.95f) / 2, (-0.60f - 0.46f) / 2));
  // The rod's +y is turned onto its direction.
  const glm::vec3 dir = cart.body_parts[35].transform.rotation * glm::vec3(0, 1, 0);
  // The column spans 0.23 up and 0.12 back, a length of 0.259. A dot product of 1 means the two
  // directions agree.
  EXPECT_NEAR(glm::dot(dir, glm::normalize(glm::vec3(0, 0.23f, 0.12f))), 1.0f, 1e-5f);
  // Materials are shared: headlights share one, with its emissive.
  EXPECT_EQ(cart.body_parts[6].material, cart.body_parts[7].material);
  EXPECT_EQ(store.material(cart.body_parts[6].material)->emissive, glm::vec3(1.5f, 1.4f, 1.2f));
  EXPECT_FLOAT_EQ(store.material(cart.wheel_parts[1].material)->metallic, 0.9f);
  EXPECT_EQ(cart.steering_pose.translation, glm::vec3(-0.27f, 1.07f, -0.44f));
  // Spokes point from the centre to the rim.
  for (int k = 0; k < 3; ++k) {
    const MeshPart& spoke = cart.steering_parts[1 + k];
    const glm::vec3 long_side = spoke.transform.rotation * glm::vec3(1, 0, 0);
    const glm::vec3 out = glm::normalize(spoke.transform.translation);
    EXPECT_NEAR(glm::dot(long_side, out), 1.0f, 1e-5f) << k;
  }
}

TEST(TravelCart, StrutBetweenEqualPointsAndMeshWinding) {
  ModelStore store;
  // Equal ends leave no direction to normalise. The strut then keeps the identity rotation and a
  // length of 1 mm, so no NaN reaches the transform.
  auto [mesh, t] = cart_strut(store, {1, 2, 3}, {1, 2, 3});
  EXPECT_EQ(t.rotation, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(t.translation, glm::vec3(1, 2, 3));
  EXPECT_NEAR(strut_length(store, MeshPart{mesh, {}, t}), 0.001f, 1e-6f);
  // Straight down is the other special case: it is opposite to +y, so the cross product of the two
  // directions is zero and gives no axis to turn about.
  auto [down, td] = cart_strut(store, {0, 1, 0}, {0, 0, 0});
  EXPECT_NEAR(glm::dot(td.rotation * glm::vec3(0, 1, 0), glm::vec3(0, -1, 0)), 1.0f, 1e-5f);

  // The engine's own cylinder sets the convention. Comparing with it, rather than with `true`,
  // keeps the cart's meshes facing the same way as the engine's under either winding rule.
  const bool engine_ccw = winding_follows_normals(engine::mesh_capped_cylinder(1, 1, 8));
  EXPECT_EQ(winding_follows_normals(mesh_box(1, 2, 3)), engine_ccw);
  EXPECT_EQ(winding_follows_normals(mesh_torus(0.1f, 1.0f, 24, 32)), engine_ccw);
}

std::vector<std::uint8_t> cart_file(const std::string& json = cart_json()) { return make_glb(json, triangle_bin()); }

TEST(TravelCart, ReadsAModelFile) {
  ModelStore store;
  // glTF writes quaternions as x, y, z, w, so 2 rad about y is sin 1 and cos 1. The rotation
  // belongs to the right-hand wheels, 1 and 3.
  auto cart = read_cart_model(cart_file(cart_json("[0,0.8414710,0,0.5403023]")), store);  // 2 rad about y
  ASSERT_TRUE(cart.has_value()) << cart.error();
  EXPECT_EQ(cart->body_parts.size(), 1u);
  ASSERT_EQ(cart->wheels.size(), 4u);
  EXPECT_FALSE(cart->wheels[0].flipped);
  EXPECT_TRUE(cart->wheels[1].flipped);
  EXPECT_TRUE(cart->wheels[3].flipped);
  EXPECT_TRUE(cart->wheels[0].front && cart->wheels[1].front && !cart->wheels[2].front);
  EXPECT_EQ(cart->wheels[2].position, glm::vec3(-0.5f, 0.23f, 0.8f));
  EXPECT_EQ(cart->eye, glm::vec3(-0.3f, 1.5f, 0.2f));  // the eye's rotation is ignored
  EXPECT_NEAR(glm::length(glm::vec4(cart->steering_pose.rotation.x, cart->steering_pose.rotation.y,
                                    cart->steering_pose.rotation.z, cart->steering_pose.rotation.w)),
              1.0f, 1e-6f);

  // Turned by 0.9 rad: not flipped; 1.1 rad: flipped.
  for (auto [angle, flipped] : {std::pair{0.9, false}, std::pair{1.1, true}}) {
    // The quaternion holds half the angle. The two cases bracket the limit, which lies between 0.9
    // and 1.1 rad.
    const std::string rot = "[0," + std::to_string(std::sin(angle / 2)) + ",0," + std::to_string(std::cos(angle / 2)) + "]";
    auto c = read_cart_model(cart_file(cart_json(rot)), store);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->wheels[1].flipped, flipped) << angle;
  }
}

TEST(TravelCart, UnreadableModelLeavesTheStoresAsTheyWere) {
  ModelStore store;
  // The file's only defect is the missing eye node. Whatever was added before that was noticed has
  // to be taken out again, or the fallback cart would share the store with leftovers.
  const auto before = store.mark();
  auto cart = read_cart_model(cart_file(cart_json("[0,1,0,0]", false)), store);
  ASSERT_FALSE(cart.has_value());
  EXPECT_EQ(cart.error(), "nœud eye absent");
  EXPECT_EQ(store.meshes.size(), before.meshes);
  EXPECT_EQ(store.materials.size(), before.materials);
  auto no_materials = read_cart_model(make_glb(R"({"meshes":[]})", {}), store);
  EXPECT_EQ(no_materials.error(), "matériaux");
}

TEST(TravelCart, ModelSearchAndFallback) {
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path base = fs::temp_directory_path() / ("quorvane-cart-" + std::to_string(::getpid()));
  fs::remove_all(base);
  const fs::path a = base / "a", b = base / "b", c = base / "c";
  fs::create_directories(a);                              // no model
  fs::create_directories(b / "models" / "golf_cart.glb");  // a folder: not a model
  fs::create_directories(c / "models");
  {
    std::ofstream(c / "models" / "golf_cart.glb", std::ios::binary) << "not a glb";
  }
  const std::vector<fs::path> roots{a, b, c};
  // Roots are tried in order and the first one holding a regular file wins, so both the missing
  // model in a and the folder in b are passed over.
  const auto path = cart_model_path(roots);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, c / "models" / "golf_cart.glb");
  EXPECT_FALSE(cart_model_path(std::vector<fs::path>{a, b}).has_value());

  ModelStore store;
  // The search does not look inside the file; a bad one shows only on loading. The result is still
  // a complete cart, with a warning to report, and the store holds just the 11 procedural
  // materials.
  const CartLoad bad = load_cart(path, store);
  ASSERT_TRUE(bad.warning.has_value());
  EXPECT_EQ(*bad.warning, "voiturette " + path->string() + " illisible (pas un fichier GLB) : modèle procédural");
  EXPECT_EQ(bad.assets.body_parts.size(), 36u);
  EXPECT_EQ(store.materials.size(), 11u);

  // Having no model file is a normal case and gives no warning.
  const CartLoad none = load_cart(std::nullopt, store);
  EXPECT_FALSE(none.warning.has_value());
  EXPECT_EQ(none.assets.wheels.size(), 4u);

  {
    const auto bytes = cart_file();
    // Opening the stream again empties the old text, and the temporary stream closes at the end of
    // the statement, so the bytes are on disk before the next load.
    std::ofstream(c / "models" / "golf_cart.glb", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const CartLoad good = load_cart(path, store);
  EXPECT_FALSE(good.warning.has_value());
  // One body part, not 36, shows that the cart came from the file.
  EXPECT_EQ(good.assets.body_parts.size(), 1u);
  fs::remove_all(base);
}

}  // namespace
}  // namespace quorvane::travel
