/*
 * Provides the golf cart as a world resource, read from a model file or, failing that, built from
 * primitives. Geometry first goes into a ModelStore, where parts refer to meshes and materials by
 * ids that start at 1, with 0 meaning none. If there is a renderer, the store's content is moved
 * into it and the parts' ids are rewritten to the renderer's handles before the resource is
 * inserted.
 */
#include "quorvane/travel/cart_model.hpp"

#include <cmath>
#include <system_error>

#include "engine/gfx/render_plugin.hpp"
#include "quorvane/files/assets_root.hpp"
#include "quorvane/files/plain_file.hpp"
#include "quorvane/travel/cart_procedural.hpp"
#include "quorvane/travel/glb.hpp"

namespace quorvane::travel {
namespace {

// The error_code overload turns a missing or unreadable folder into false instead of an exception.
bool regular_file(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

// Stops at the first error and may leave meshes and materials behind in the store; read_cart_model
// takes them out again.
std::expected<CartAssets, std::string> read_into(std::span<const std::uint8_t> bytes, ModelStore& store) {
  auto doc = glb_open(bytes);
  if (!doc) return std::unexpected(doc.error());
  const json::Value* materials = doc->root.is_object() ? doc->root.find("materials") : nullptr;
  if (materials == nullptr || !materials->is_array()) return std::unexpected("matériaux");
  // Materials come before meshes because glb_meshes needs their list.
  const auto mats = glb_materials(*materials, store);

  CartAssets cart;
  for (auto [name, out] : {std::pair{"body", &cart.body_parts}, std::pair{"wheel", &cart.wheel_parts},
                           std::pair{"steering", &cart.steering_parts}}) {
    auto parts = glb_meshes(*doc, mats, store, name);
    if (!parts) return std::unexpected(parts.error());
    *out = std::move(*parts);
  }
  // This order fixes the order of cart.wheels: front left, front right, rear left, rear right.
  for (const char* name : {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"}) {
    auto pose = glb_nodes(doc->root, name);
    if (!pose) return std::unexpected(pose.error());
    // 2·acos(|w|) is the rotation angle. The absolute value is taken because q and −q are the same
    // rotation, and the cap at 1 keeps rounding from making acos return NaN. A half turn has w =
    // 0, giving π and so flipped; no rotation gives 0.
    const float w = std::min(std::abs(pose->rotation.w), 1.0f);
    cart.wheels.push_back(WheelMount{pose->translation, 2.0f * std::acos(w) > 1.0f,
                                     std::string_view(name).starts_with("wheel_f")});
  }
  auto steering = glb_nodes(doc->root, "steering");
  if (!steering) return std::unexpected(steering.error());
  cart.steering_pose = *steering;
  auto eye = glb_nodes(doc->root, "eye");
  if (!eye) return std::unexpected(eye.error());
  cart.eye = eye->translation;
  return cart;
}

}  // namespace

std::optional<std::filesystem::path> cart_model_path(std::span<const std::filesystem::path> roots) {
  for (const auto& root : roots) {
    const auto p = root / cart_model_relative;
    if (regular_file(p)) return p;
  }
  return std::nullopt;
}

std::expected<CartAssets, std::string> read_cart_model(std::span<const std::uint8_t> bytes, ModelStore& store) {
  // The mark is taken before anything is added, so a failed read leaves no half-built cart in
  // front of the procedural one that load_cart builds next.
  const auto mark = store.mark();
  auto cart = read_into(bytes, store);
  if (!cart) store.release_after(mark);
  return cart;
}

// No path is a normal case and gives the procedural cart silently. A path that fails to read or
// parse gives the same cart plus a warning.
CartLoad load_cart(const std::optional<std::filesystem::path>& path, ModelStore& store) {
  if (!path) return {build_cart(store), std::nullopt};
  auto text = files::read_file_whole(*path);
  std::expected<CartAssets, std::string> cart = std::unexpected(std::string{});
  if (text) {
    // The span points into text, which has to stay alive until read_cart_model returns.
    const auto* data = reinterpret_cast<const std::uint8_t*>(text->data());
    cart = read_cart_model(std::span(data, text->size()), store);
  } else {
    cart = std::unexpected(text.error());
  }
  if (cart) return {std::move(*cart), std::nullopt};
  return {build_cart(store), "voiturette " + path->string() + " illisible (" + cart.error() + ") : modèle procédural"};
}

namespace {

// Moves the store's meshes and materials into the renderer and rewrites the
// handles of the cart's parts.
void upload(CartAssets& cart, ModelStore& store, engine::Renderer& renderer) {
  // Position k in these lists belongs to store id k + 1, so entries must be added in store order
  // and none left out.
  std::vector<engine::MeshHandle> meshes;
  for (auto& m : store.meshes) meshes.push_back(renderer.add_mesh(std::move(m)));
  std::vector<engine::MaterialHandle> materials;
  for (const auto& m : store.materials) {
    // A material the renderer refuses still takes its place as a default handle; otherwise later
    // materials would shift by one.
    auto h = renderer.add_material(engine::Material{m, std::nullopt});
    materials.push_back(h ? *h : engine::MaterialHandle{});
  }
  for (auto* list : {&cart.body_parts, &cart.steering_parts, &cart.wheel_parts}) {
    for (auto& part : *list) {
      // Store id 3 becomes meshes[2], while 0 stays as it is. This may run only once per cart,
      // since afterwards the ids are the renderer's and no longer index these lists.
      part.mesh = part.mesh.id == 0 ? part.mesh : meshes[part.mesh.id - 1];
      part.material = part.material.id == 0 ? part.material : materials[part.material.id - 1];
    }
  }
}

}  // namespace

void setup_cart(engine::World& world) {
  ModelStore store;
  const auto roots = files::asset_candidates();
  CartLoad load = load_cart(cart_model_path(roots), store);
  if (load.warning) {
    // The log is optional, so a world without one still gets its cart.
    if (const auto* log = world.try_resource<engine::Log>()) log->warn(*load.warning);
  }
  if (auto* device = world.try_resource_mut<engine::RenderDevice>(); device && device->renderer) {
    // Has to come before the insert below, which moves the assets away.
    upload(load.assets, store, *device->renderer);
  }
  world.insert_resource(std::move(load.assets));
}

}  // namespace quorvane::travel
