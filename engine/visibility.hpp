#pragma once
// Visibility, inherited down the hierarchy.

#include "engine/system.hpp"

namespace engine {

class App;

enum class Visibility : std::uint8_t {
  Inherited,  // as the parent (visible for a root)
  Visible,
  Hidden,
};

// Result of the propagation, read by the renderer.
struct InheritedVisibility {
  bool visible = true;
  friend bool operator==(const InheritedVisibility&, const InheritedVisibility&) = default;
};

// PostUpdate: gives every entity with `Visibility` its `InheritedVisibility`
// (added when missing). An entity without `Visibility` passes its parent's
// answer on unchanged. Written only when it differs.
void propagate_visibility(World& world);

struct VisibilityPlugin {
  void build(App& app);
};

}  // namespace engine
