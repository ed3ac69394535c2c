#pragma once
// The Vulkan renderer. It always draws into an off-screen target (sRGB
// RGBA8) — headless, that is the frame; with a window, the target is then
// copied to the swap-chain image and presented. One frame is in flight at a
// time: `render` returns once the GPU is done, so CPU-side data may change
// freely between frames.

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/gfx/camera.hpp"
#include "engine/gfx/gizmo.hpp"
#include "engine/gfx/image.hpp"
#include "engine/gfx/light.hpp"
#include "engine/gfx/material.hpp"
#include "engine/gfx/mesh.hpp"
#include "engine/gfx/vk_tally.hpp"

struct SDL_Window;
struct ImDrawData;
struct ImGuiContext;
struct VkImage_T;  // Vulkan's image handle

namespace engine {

class TaskPool;

struct VkContext;
struct VulkanHooks;

// Quality switches set by the game's presets (see engine/gfx/README.md).
struct RenderQuality {
  std::uint32_t shadow_map_size = 2048;  // texels per side of each cascade; 0: no shadows
  // Most shadow cascades drawn (1…4); the light's CascadeShadowConfig::count
  // may ask for fewer.
  std::uint32_t shadow_cascades = 4;
  // 1, 2, 4 or 8; rounded down to what the device does. A device of type CPU
  // draws the post-process anti-aliasing instead (multisampling is slower
  // there than everything it would save).
  std::uint32_t msaa = 1;
  bool smaa = false;               // post-process (morphological) anti-aliasing
  bool taa = false;                // temporal anti-aliasing (replaces multisampling and the post-process pass)
  float sharpening = 0.35f;        // contrast-adaptive sharpening after the temporal blend, 0 to 1 (0: none)
  bool ambient_occlusion = false;  // screen-space, needs the depth prepass
  bool ambient_occlusion_high = false;  // more samples
  bool transmission = false;       // blended materials may read the opaque scene
  bool depth_prepass = true;       // opaque depth drawn before each camera
  // Items hidden behind what the camera's last frame drew (its depth,
  // 8 × 8 pixel blocks) are not drawn while the camera stays put.
  bool occlusion_culling = true;
  friend bool operator==(const RenderQuality&, const RenderQuality&) = default;
};

// A note for the application's log (French), e.g. an effect turned off
// because its shader or a device feature is missing.
struct RenderMessage {
  bool warning = false;
  std::string text;
};

enum class PresentMode : std::uint8_t { AutoVsync, AutoNoVsync, Fifo, Mailbox, Immediate };

struct RendererConfig {
  std::uint32_t width = 1280, height = 720;
  RenderQuality quality;
  SDL_Window* window = nullptr;  // none: headless
  PresentMode present_mode = PresentMode::AutoVsync;
  bool gui = true;  // set up the GUI toolkit's draw pass
  // Where the Vulkan instance and device come from (an OpenXR runtime);
  // none: the renderer makes its own.
  std::shared_ptr<const VulkanHooks> vulkan;
};

struct DrawItem {
  MeshHandle mesh;
  MaterialHandle material;
  glm::mat4 model{1.0f};
  bool casts_shadows = true;  // and the material's own flag
  bool shadow_only = false;   // drawn into the shadow maps only (a shadow proxy)
  bool frustum_cull = true;   // false: drawn even when its box looks outside the view
  // Distance fade in ordered-dither steps: 0 whole, −16…−1 fading in, 1…15
  // fading out (see `visibility_range_dither`).
  std::int32_t dither = 0;
  // Only the first this many indices of the mesh are drawn (0: all), e.g.
  // fewer grass blades far away from a mesh whose blades lie in random
  // order.
  std::uint32_t index_count = 0;
  // Four numbers of the item's own, read per instance by its material's
  // vertex stage (`in_instance` in engine_instance.glsl).
  glm::vec4 instance{0.0f};
  // Who the item is from one frame to the next (the render plugin gives its
  // entity), 0: nobody. A keyed item whose model changed since a target's
  // last frame has its own motion followed by temporal anti-aliasing there.
  std::uint64_t key = 0;
};

struct CameraView {
  Camera3d camera;
  glm::mat4 world{1.0f};  // camera to world
};

struct SunView {
  DirectionalLight light;
  glm::mat4 world{1.0f};  // light to world; it shines along −z
};

struct FrameInput {
  std::vector<CameraView> cameras;  // drawn in their `order`
  std::optional<SunView> sun;
  AmbientLight ambient;
  Sky sky;
  ClearColor clear;
  std::vector<DrawItem> items;
  const Gizmos* gizmos = nullptr;
  ImDrawData* gui = nullptr;  // drawn over everything, after the cameras
  bool capture = false;       // keep the frame for `read_pixels`
  float time = 0.0f;          // elapsed seconds, for shaders that animate (frame.globals.x)
  float delta = 0.0f;         // last frame's duration (frame.globals.y)
  const TaskPool* tasks = nullptr;  // culling spread over its workers when given
};

// Timings of the last frame.
struct RenderStats {
  double prepare_seconds = 0.0;  // our CPU work: uniforms, sorting, command recording
  double submit_seconds = 0.0;   // waiting for the window's image, then submission until the GPU (or lavapipe) is done
  std::uint32_t shadow_cascades_drawn = 0;  // cascades redrawn this frame (the others were kept)
  std::array<std::uint32_t, 4> shadow_casters{};  // casters drawn into each cascade this frame (0: kept)
  std::uint32_t draw_calls = 0;             // instanced draws of the cameras and shadow cascades
  std::uint32_t instances = 0;              // items drawn by them, shadow casters included
  std::uint64_t camera_indices = 0;         // indices the cameras' draws ask for, each instance counted
  // Items of the first camera left out because they were hidden, as
  // indices into the frame's items.
  std::vector<std::uint32_t> occluded_items;
  // Solid items of the first camera drawn ahead of the frame to find what
  // they hide (it moved, so its last frame no longer tells); 0 when the
  // last frame's depth served.
  std::uint32_t occluders_drawn = 0;
  // Clusters of big meshes left out of the instances drawn (out of view or
  // hidden) by the first camera, and by the shadow cascades drawn.
  std::uint32_t culled_clusters = 0;
  std::uint32_t shadow_culled_clusters = 0;
  // Device time of each part of the frame (milliseconds, in frame order;
  // empty when the device has no timestamps).
  std::vector<std::pair<std::string, double>> passes;
};

// Meshes, materials and images of one renderer, e.g. those a scene made.
struct RenderAssets {
  std::vector<MeshHandle> meshes;
  std::vector<MaterialHandle> materials;
  std::vector<ImageHandle> images;
  bool empty() const { return meshes.empty() && materials.empty() && images.empty(); }
};

// What a renderer holds at one moment: its device's live Vulkan objects and
// the sizes of its own tables. A long session compares two of these: any
// number that only rises is something made again and again and never given
// back.
struct RendererHoldings {
  VkObjectCounts vulkan;
  std::size_t meshes = 0, images = 0, materials = 0, pipelines = 0, samplers = 0, gui_textures = 0, gui_canvases = 0,
              post_sets = 0, depth_pyramids = 0, taa_histories = 0;
  friend bool operator==(const RendererHoldings&, const RendererHoldings&) = default;
};
// Two lines for the log: the Vulkan objects (vk_objects_line), then "tables
// du rendu : maillages 120, images 40, …".
std::string renderer_holdings_lines(const RendererHoldings& h);

// An image the main GUI context can show: pass `id` to ImGui::Image or
// ImDrawList::AddImage.
struct GuiTexture {
  void* id = nullptr;  // ImTextureID
  std::uint32_t width = 0, height = 0;
};

// An image made elsewhere (an OpenXR swapchain image) that a camera draws
// into: RGBA8 sRGB, usable as a colour attachment, on the renderer's device.
// Its content before is discarded; it is left in `final_layout` (a
// VkImageLayout; the default is the colour-attachment layout).
struct ExternalImage {
  VkImage_T* image = nullptr;
  std::uint32_t width = 0, height = 0;
  std::int32_t final_layout = 2;
  // The same non-zero number for every image of one cycling set (a
  // headset eye's swapchain): they share one temporal anti-aliasing
  // history. Zero: the image keeps its own.
  std::uint64_t history = 0;
};

// A second GUI context that draws into an off-screen image (a panel shown in
// the 3-D scene). `image` is an sRGB texture for materials.
struct GuiCanvas {
  std::uint32_t id = 0;
  ImGuiContext* context = nullptr;
  ImageHandle image;
  std::uint32_t width = 0, height = 0;
};

class Renderer {
 public:
  // Fails with a French text naming what is missing (no Vulkan, no device,
  // no window surface) — never aborts.
  static std::expected<Renderer, std::string> create(const RendererConfig& config);
  Renderer(Renderer&&) noexcept;
  Renderer& operator=(Renderer&&) noexcept;
  ~Renderer();

  MeshHandle add_mesh(Mesh mesh);
  // Replaces a mesh's vertices and indices (a cloth, a deforming surface);
  // the CPU copy is kept when the mesh had one. Unknown handles are ignored.
  void update_mesh(MeshHandle h, Mesh mesh);
  // The CPU copy of a mesh added with `keep_cpu_copy` (else empty arrays).
  const Mesh* mesh(MeshHandle h) const;
  std::expected<ImageHandle, std::string> add_image(const Image& image);
  std::expected<MaterialHandle, std::string> add_material(const Material& material);
  // Replaces a material's values (textures and shaders may change too).
  std::expected<void, std::string> set_material(MaterialHandle h, const Material& material);
  const Material* material(MaterialHandle h) const;
  // Frees a mesh, material or image; its handle is given to the next one
  // added. What a scene leaves when it goes (a course's terrain, textures
  // and materials) would otherwise stay for the whole session. Items still
  // naming a removed mesh or material are left out of the frames. Remove
  // the materials before their images: an image that a live material, a
  // GUI canvas or a camera uses (render images, the default textures) is
  // kept, and false is returned. Unknown or removed handles are ignored.
  void remove_mesh(MeshHandle h);
  void remove_material(MaterialHandle h);
  bool remove_image(ImageHandle h);
  // The materials, then the meshes, then the images of `assets`.
  void remove_assets(const RenderAssets& assets);
  // A mark before a scene is made, and the assets added since that are
  // still there: what the scene owns, unless it also made things that
  // outlive it (make those before the mark).
  std::uint64_t asset_mark() const;
  RenderAssets assets_since(std::uint64_t mark) const;

  // A GUI texture from RGBA bytes (display values, rows top to bottom,
  // width × height × 4 bytes). Fails with a French text on a bad size or
  // when the GUI is off.
  std::expected<GuiTexture, std::string> gui_texture_from_rgba(std::uint32_t width, std::uint32_t height,
                                                               std::span<const std::uint8_t> bytes);
  // Frees the texture (no longer drawn after this); `texture` is reset.
  // Unknown or already freed textures are ignored.
  void free_gui_texture(GuiTexture& texture);

  // Uploads the font atlas of `context` (null: the main GUI context; or a
  // canvas's) again after its fonts changed (install_gui_fonts), building
  // it first if needed; the previous atlas texture is freed. Call between
  // frames, not between the context's NewFrame and Render.
  std::expected<void, std::string> rebuild_gui_fonts(ImGuiContext* context = nullptr);

  // A second GUI context of `width` × `height` pixels with its own fonts and
  // back end; make it current (GuiContextScope) to build its frames.
  std::expected<GuiCanvas, std::string> add_gui_canvas(std::uint32_t width, std::uint32_t height);
  // Draws `data` (of the canvas's context) into the canvas image over
  // `clear` (display values), now; with `capture` the result is kept for
  // `read_gui_canvas`. The image is then ready for sampling.
  std::expected<void, std::string> draw_gui_canvas(const GuiCanvas& canvas, ImDrawData* data, glm::vec4 clear,
                                                   bool capture = false);
  RgbaImage read_gui_canvas(const GuiCanvas& canvas) const;

  void set_quality(const RenderQuality& quality);
  const RenderQuality& quality() const;
  // New size of the target (and swap chain); zero sizes are ignored.
  void resize(std::uint32_t width, std::uint32_t height);
  glm::uvec2 size() const;

  std::expected<void, std::string> render(const FrameInput& frame);

  // Cameras that draw into images of their own (headset and bench eyes):
  // the scene of `frame` (its items, lights, sky and gizmos; its cameras and
  // GUI are ignored) seen by `camera` alone, drawn now, with shadows fitted
  // to that camera. Fails with a French text on a bad target.
  std::expected<void, std::string> render_camera_to(const FrameInput& frame, const CameraView& camera,
                                                    const ExternalImage& target);
  // An image cameras can draw into (RGBA8 sRGB, also usable as a texture),
  // filled with `clear` (display values) until first drawn.
  std::expected<ImageHandle, std::string> add_render_image(std::uint32_t width, std::uint32_t height,
                                                           glm::vec4 clear);
  std::expected<void, std::string> render_camera_to_image(const FrameInput& frame, const CameraView& camera,
                                                          ImageHandle image);
  // The pixels of a render image (rows top to bottom); empty for any other.
  RgbaImage read_render_image(ImageHandle image);
  // The last frame rendered with `capture` set (empty before).
  RgbaImage read_pixels() const;
  const RenderStats& stats() const;
  RendererHoldings holdings() const;
  // Notes gathered since the last call (shadow map, anti-aliasing choices,
  // effects turned off), for the application's log.
  std::vector<RenderMessage> take_messages();

  VkContext& context();
  std::string device_name() const;
  // The device is a CPU rasteriser (lavapipe): its time goes with the
  // vertices and pixels it shades, so scenes may ask it for less.
  bool software_device() const;
  // Materials may have a geometry stage (MaterialExtension::geometry_spirv).
  bool geometry_stages() const;
  bool windowed() const;

  struct Impl;

 private:
  explicit Renderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
