#pragma once
// Inside of the renderer, shared by its source files.

#include <map>
#include <tuple>

#include "engine/gfx/culling.hpp"
#include "engine/gfx/render.hpp"
#include "engine/gfx/shadow_cascades.hpp"
#include "engine/gfx/vk_context.hpp"

namespace engine {

// Floats per vertex of the scene meshes: position, normal, UV, tangent,
// colour, second UV.
inline constexpr std::uint32_t k_vertex_floats = 18;

struct GpuMesh {
  GpuBuffer vertices, indices;
  std::uint32_t index_count = 0;
  BoundingSphere bounds;  // for view-frustum culling
  Mesh cpu;  // attributes only when kept
};

struct GpuMaterial {
  Material material;
  GpuBuffer ubo;
  VkDescriptorSet set = VK_NULL_HANDLE;
  GpuBuffer ext_ubo;
  VkDescriptorSet ext_set = VK_NULL_HANDLE;
  VkShaderModule vert = VK_NULL_HANDLE, frag = VK_NULL_HANDLE;
  VkPipelineLayout layout = VK_NULL_HANDLE;
};

struct FrameSlot {
  GpuBuffer ubo;
  VkDescriptorSet set = VK_NULL_HANDLE;
};

enum class VertexKind : std::uint8_t { None, Standard, PositionOnly, Gizmo };

struct PipelineDesc {
  VkShaderModule vert = VK_NULL_HANDLE, frag = VK_NULL_HANDLE;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  VertexKind vertex = VertexKind::Standard;
  VkCullModeFlags cull = VK_CULL_MODE_BACK_BIT;
  bool blend = false;
  bool depth_test = true, depth_write = true;
  bool color = true;  // false: depth only (shadow map)
  VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
  VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  bool depth_bias = false;
  auto key() const {
    return std::tuple(vert, frag, layout, int(vertex), cull, blend, depth_test, depth_write, color, int(samples),
                      int(topology), depth_bias);
  }
};

// Push constants of every scene pipeline: the model matrix, then the
// shadow cascade being drawn (shadow pass only).
inline constexpr std::uint32_t k_push_constant_size = sizeof(glm::mat4) + 16;

// std140 mirror of FrameData in engine_bindings.glsl.
struct FrameUniform {
  glm::mat4 view_proj, inv_view_proj;
  glm::mat4 cascade_view_proj[4];
  glm::vec4 camera_pos, shadow_eye, shadow_forward, light_dir, light_color, ambient, fog_color, fog_params,
      sky_zenith, sky_horizon, sky_ground, shadow_params, cascade_far, cascade_blend, cascade_texel, clear_color;
  glm::vec4 globals;  // elapsed seconds, frame delta
};

// std140 mirror of MaterialData.
struct MaterialUniform {
  glm::vec4 base_color, emissive, params;
  glm::uvec4 flags;
};

struct GuiCanvasTarget {
  ImageHandle image;  // in `images`
  VkImageView unorm_view = VK_NULL_HANDLE;
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  void* context = nullptr;  // ImGuiContext*
  GpuBuffer readback;
  RgbaImage captured;
};

struct Renderer::Impl {
  std::unique_ptr<VkContext> ctx;
  RendererConfig config;
  RenderQuality quality;
  std::uint32_t width = 0, height = 0;
  VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;

  // Window.
  SDL_Window* window = nullptr;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  std::vector<VkImage> swap_images;
  VkExtent2D swap_extent{};
  VkSemaphore acquired = VK_NULL_HANDLE, finished = VK_NULL_HANDLE;

  // Targets.
  GpuImage color, depth, msaa_color, msaa_depth;
  // Cascaded shadow map: one layer per cascade the quality allows; `shadow`'s
  // own view is the 2-D array the shaders sample, `shadow_layers` the views
  // the cascades are drawn into.
  GpuImage shadow;
  std::vector<VkImageView> shadow_layers;
  // Depth of the opaque objects seen by the camera being drawn (prepass),
  // sampled by blended materials (water) at set 0, binding 2.
  GpuImage scene_depth;
  VkImageView color_unorm_view = VK_NULL_HANDLE;  // the GUI draws in display values
  GpuBuffer readback;
  RgbaImage captured;
  RenderStats stats;

  VkDescriptorPool pool = VK_NULL_HANDLE;
  VkDescriptorSetLayout frame_layout = VK_NULL_HANDLE, material_layout = VK_NULL_HANDLE;
  std::map<std::uint32_t, VkDescriptorSetLayout> ext_layouts;  // by texture count
  VkPipelineLayout frame_pipeline_layout = VK_NULL_HANDLE, standard_pipeline_layout = VK_NULL_HANDLE;
  std::map<std::uint32_t, VkPipelineLayout> ext_pipeline_layouts;

  VkSampler shadow_sampler = VK_NULL_HANDLE;
  std::vector<std::pair<SamplerDesc, VkSampler>> samplers;
  ImageHandle white, flat_normal;

  std::vector<GpuMesh> meshes;
  std::vector<GpuImage> images;
  std::vector<GpuMaterial> materials;
  std::vector<FrameSlot> slots;
  std::map<const std::uint32_t*, VkShaderModule> ext_modules;

  VkShaderModule depth_vert = VK_NULL_HANDLE;
  VkShaderModule standard_vert = VK_NULL_HANDLE, standard_frag = VK_NULL_HANDLE, shadow_vert = VK_NULL_HANDLE,
                 sky_vert = VK_NULL_HANDLE, sky_frag = VK_NULL_HANDLE, gizmo_vert = VK_NULL_HANDLE,
                 gizmo_frag = VK_NULL_HANDLE;
  std::map<decltype(PipelineDesc{}.key()), VkPipeline> pipelines;

  GpuBuffer gizmo_buffer;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  VkFence fence = VK_NULL_HANDLE;

  // GUI toolkit.
  bool gui_ready = false;
  void* gui_context = nullptr;  // ImGuiContext*
  VkDescriptorPool gui_pool = VK_NULL_HANDLE;
  VkRenderPass gui_pass = VK_NULL_HANDLE;
  VkFramebuffer gui_framebuffer = VK_NULL_HANDLE;
  void* gui_main = nullptr;  // ImGuiContext* the frames' GUI is drawn with
  std::map<VkDescriptorSet, GpuImage> gui_textures;
  // Font atlases uploaded again at run time, by GUI context.
  std::map<void*, std::pair<VkDescriptorSet, GpuImage>> gui_font_textures;
  std::vector<GuiCanvasTarget> gui_canvases;

  ~Impl();
  std::expected<void, std::string> init();
  VkShaderModule shader(std::span<const std::uint32_t> words);
  VkPipeline pipeline(const PipelineDesc& d);
  VkSampler sampler(const SamplerDesc& d);
  VkDescriptorSetLayout ext_layout(std::uint32_t textures);
  VkPipelineLayout ext_pipeline_layout(std::uint32_t textures);
  void create_targets();
  void destroy_targets();
  void create_shadow_map();
  void destroy_shadow_map();
  FrameSlot& slot(std::size_t i);
  void write_frame_set(FrameSlot& s);
  std::expected<void, std::string> write_material(GpuMaterial& g, const Material& m);
  std::expected<void, std::string> create_swapchain();
  void destroy_swapchain();
  std::expected<void, std::string> init_gui();
  void create_gui_framebuffer();
  void shutdown_gui();
  std::expected<void, std::string> render(const FrameInput& frame);
};

std::expected<ImageHandle, std::string> add_image_impl(Renderer::Impl& r, const Image& im);
// Instance extensions SDL needs for a surface on this window.
std::expected<std::vector<const char*>, std::string> window_instance_extensions(SDL_Window* window);
std::expected<void, std::string> create_window_surface(Renderer::Impl& r);
// An RGBA8 UNORM image with `bytes` (width × height × 4), ready for sampling.
GpuImage upload_gui_image(Renderer::Impl& r, std::uint32_t width, std::uint32_t height,
                          std::span<const std::uint8_t> bytes);
// Records the GUI toolkit's draw lists over the colour target.
void record_gui(Renderer::Impl& r, ImDrawData* data);

}  // namespace engine
