#pragma once
// The renderer, window and GUI toolkit as an engine plugin. Entities with
// Mesh3d + MeshMaterial3d + GlobalTransform are drawn; Camera3d entities
// (with GlobalTransform) look at them; the first DirectionalLight entity
// lights them. Resources: Window, AmbientLight, Sky, ClearColor, Gizmos,
// Screenshots, GuiState, GuiMemory, GuiFonts (fonts asked for are installed
// before the next GUI frame), RenderDevice.
//
// Schedules: PostUpdate starts the GUI frame, GuiPass systems call ImGui,
// Last draws the frame, writes requested screenshots and clears gizmos.

#include <memory>
#include <optional>
#include <string>

#include "engine/gfx/render.hpp"
#include "engine/gfx/window.hpp"

namespace engine {

class App;

struct Mesh3d {
  MeshHandle handle;
};
struct MeshMaterial3d {
  MaterialHandle handle;
};

// Resource: the renderer, or why there is none. Systems add meshes,
// materials and images through `renderer`.
struct RenderDevice {
  std::optional<Renderer> renderer;
  std::string error;  // French, when the renderer could not be made
  SDL_Window* window = nullptr;

  RenderDevice() = default;
  RenderDevice(RenderDevice&&) noexcept;
  RenderDevice& operator=(RenderDevice&&) noexcept;
  ~RenderDevice();
};

struct RenderPlugin {
  Window window;  // headless here: no window, the frame is drawn off-screen
  RenderQuality quality;
  bool gui = true;
  void build(App& app);
};

// Last: draws the frame from the world (exposed for custom runners).
void render_world(World& world);

}  // namespace engine
