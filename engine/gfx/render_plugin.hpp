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

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/gfx/render.hpp"
#include "engine/gfx/window.hpp"

namespace engine {

class App;
class World;

struct Mesh3d {
  MeshHandle handle;
};
struct MeshMaterial3d {
  MaterialHandle handle;
};
// Beside Mesh3d: only the first `indices` indices of the mesh are drawn
// (0: all), e.g. a share of the grass blades of a mesh ordered so that any
// first part of it is spread evenly. Entities of one mesh and one count
// still share a draw.
struct MeshDrawCount {
  std::uint32_t indices = 0;
  friend bool operator==(const MeshDrawCount&, const MeshDrawCount&) = default;
};
// Beside Mesh3d: the entity's shadow is cast by this other mesh, with its
// own material (none: the entity's) and the entity's transform, e.g. a tree
// crown's few impostor cards for its thousand leaf cards: the shadow maps see
// only the crown's outline and gaps, at a fraction of the cost.
struct ShadowProxy {
  MeshHandle mesh;
  MaterialHandle material;
};

// Beside an entity: renderer assets that are its alone (a course's terrain
// with its textures and materials). They are removed from the renderer
// once the entity is gone, so that scenes made again and again (rounds,
// the menus' backdrop) leave nothing behind.
struct OwnedRenderAssets {
  RenderAssets assets;
};

// A camera that draws into an image of its own instead of the window.
// With a render image (Renderer::add_render_image) it is drawn after the
// window's frame; with none, its owner draws it (a headset's eye, into the
// runtime's swapchain image).
struct CameraTarget {
  ImageHandle image;
};

// Resource: the renderer, or why there is none. Systems add meshes,
// materials and images through `renderer`.
struct RenderDevice {
  std::optional<Renderer> renderer;
  std::string error;  // French, when the renderer could not be made
  SDL_Window* window = nullptr;
  // Run first when the device goes away, while it still works (an OpenXR
  // session frees its swapchain images on this device).
  std::vector<std::function<void()>> before_shutdown;

  RenderDevice() = default;
  RenderDevice(RenderDevice&&) noexcept;
  RenderDevice& operator=(RenderDevice&&) noexcept;
  ~RenderDevice();
};

// Resource, with the plugin's `frame_log`: the frames drawn so far, their
// count logged ("images dessinées : N") after a frame at most every
// `frame_log_interval`, so that whoever watches the log (a test in a real
// window on a loaded machine) tells a slow game from one that stopped.
struct FrameLog {
  std::uint64_t drawn = 0;
  std::optional<std::chrono::steady_clock::time_point> last_line;
};
inline constexpr std::chrono::milliseconds frame_log_interval{100};
// Counts one frame drawn at `now`; gives the line to log when one is due.
std::optional<std::string> count_frame(FrameLog& log, std::chrono::steady_clock::time_point now);

struct RenderPlugin {
  Window window;  // headless here: no window, the frame is drawn off-screen
  RenderQuality quality;
  bool gui = true;
  bool frame_log = false;  // counts and logs the frames drawn (FrameLog)
  // Where the Vulkan instance and device come from (an OpenXR runtime);
  // none: the renderer makes its own.
  std::shared_ptr<const VulkanHooks> vulkan;
  // Every this many seconds of the game's clock, the renderer's holdings
  // (live Vulkan objects, its tables) go to the log at info level, with the
  // frame count; 0: never. For long sessions that must stay flat.
  double holdings_every_seconds = 0.0;
  void build(App& app);
};

// Resource (with `holdings_every_seconds`): when the next report is due.
struct HoldingsReport {
  double every_seconds = 0.0;
  double next_at = 0.0;
};

// The world's scene as a frame without cameras: the visible meshes, the
// first directional light, the ambient light, sky, clear colour and gizmos.
FrameInput scene_frame(World& world);

// Last: draws the frame from the world (exposed for custom runners).
void render_world(World& world);

}  // namespace engine
