#pragma once
// Inside of the renderer, shared by its source files.

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>

#include "engine/gfx/cluster_culling.hpp"
#include "engine/gfx/culling.hpp"
#include "engine/gfx/render_batch.hpp"
#include "engine/gfx/render_occlusion.hpp"
#include "engine/gfx/render.hpp"
#include "engine/gfx/shadow_cache.hpp"
#include "engine/gfx/shadow_cascades.hpp"
#include "engine/gfx/vk_context.hpp"

namespace engine {

// Floats per vertex of the scene meshes: position, normal, UV, tangent,
// colour, second UV.
inline constexpr std::uint32_t k_vertex_floats = 18;

struct GpuMesh {
  GpuBuffer vertices, indices;
  std::uint32_t index_count = 0;
  // Big meshes placed by their positions: their triangles again, reordered
  // into clusters, after the `index_count` indices of the index buffer.
  std::vector<MeshCluster> clusters;
  BoundingSphere bounds;  // for view-frustum culling
  Mesh cpu;  // attributes only when kept
  glm::vec3 lo{0.0f}, hi{0.0f};  // its box: the given bounds, else the positions'
  std::uint32_t version = 0;     // counts updates (shadow caching)
  std::uint32_t vertex_count = 0;
  // Meshes rewritten from their kept copy (cloth): the positions of the
  // version before `version`, three floats a vertex, so that temporal
  // anti-aliasing can follow each vertex. Valid when `previous_of` equals
  // `version`.
  GpuBuffer previous_positions;
  std::uint32_t previous_of = 0;
  bool live = true;  // false: removed, its handle waits in `free_meshes`
  std::uint64_t serial = 0;  // Renderer::asset_mark when it was added
};

struct GpuMaterial {
  Material material;
  GpuBuffer ubo;
  VkDescriptorSet set = VK_NULL_HANDLE;
  GpuBuffer ext_ubo;
  VkDescriptorSet ext_set = VK_NULL_HANDLE;
  VkShaderModule vert = VK_NULL_HANDLE, frag = VK_NULL_HANDLE;
  VkShaderModule geom = VK_NULL_HANDLE;  // points in, triangles out
  // The extension's animated stages for the shadow and motion passes.
  VkShaderModule shadow_vert = VK_NULL_HANDLE, motion_vert = VK_NULL_HANDLE;
  std::uint32_t ext_textures = 0;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  bool live = true;  // false: removed, its handle waits in `free_materials`
  std::uint64_t serial = 0;
};

struct FrameSlot {
  GpuBuffer ubo;
  VkDescriptorSet set = VK_NULL_HANDLE;
  std::uint32_t paths = 0xFFFFFFFFu;  // the k_frame_* bits of the record last written
};

// PositionAndPrevious: the position, the instance record and, from a third
// buffer, where the vertex was the frame before (rewritten meshes).
enum class VertexKind : std::uint8_t { None, Standard, PositionOnly, PositionAndPrevious, Gizmo };

struct PipelineDesc {
  VkShaderModule vert = VK_NULL_HANDLE, frag = VK_NULL_HANDLE;
  VkShaderModule geom = VK_NULL_HANDLE;  // with point-list topology
  VkPipelineLayout layout = VK_NULL_HANDLE;
  VertexKind vertex = VertexKind::Standard;
  VkCullModeFlags cull = VK_CULL_MODE_BACK_BIT;
  bool blend = false;
  bool depth_test = true, depth_write = true;
  bool color = true;  // false: depth only (shadow map)
  VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
  VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  bool depth_bias = false;
  VkFormat color_format = VK_FORMAT_R8G8B8A8_SRGB;
  std::uint32_t color_count = 1;  // colour attachments, all of `color_format` (1 or 2)
  VkFormat depth_format = VK_FORMAT_D32_SFLOAT;  // UNDEFINED: no depth attachment
  bool additive = false;  // blend: one + one (bloom's up-sampling)
  // Scene shaders' constant 0: false for opaque instances drawn whole, so
  // that the fragment stage never discards and depth is tested early.
  bool may_discard = true;
  // Constant 1: a camera's pass drawing a cut-out (alpha-masked) material.
  bool cut_out = false;
  // Constant 2: the material's path bits (all set: unknown, read from its record).
  std::uint32_t material_paths = 0xFFFFFFFFu;
  // Constant 3: the camera's frame path bits (all set: unknown, read from the frame record).
  std::uint32_t frame_paths = 0xFFFFFFFFu;
  auto key() const {
    return std::tuple(vert, frag, geom, layout, int(vertex), cull, blend, depth_test, depth_write, color, int(samples),
                      int(topology), depth_bias, int(color_format), color_count, int(depth_format), additive,
                      may_discard, cut_out, material_paths, frame_paths);
  }
};

// Push constants of every scene pipeline: the shadow cascade being drawn
// (shadow pass only), the distance fade of the instances drawn.
inline constexpr std::uint32_t k_push_constant_size = 16;

// std140 mirror of FrameData in engine_bindings.glsl.
struct FrameUniform {
  glm::mat4 view_proj, inv_view_proj;
  glm::mat4 cascade_view_proj[4];
  glm::vec4 camera_pos, shadow_eye, shadow_forward, light_dir, light_color, ambient, fog_color, fog_params,
      sky_zenith, sky_horizon, sky_ground, shadow_params, cascade_far, cascade_blend, cascade_texel, clear_color,
      grading, post, view_params, viewport_rect, fog_extinction, fog_inscatter, fog_glow, time;
  glm::vec4 globals;  // elapsed seconds (the app's clock), frame delta
};

// std140 mirror of MaterialData.
struct MaterialUniform {
  glm::vec4 base_color, emissive, params;
  glm::uvec4 flags;
};

// The MATERIAL_* bits of a material's record (engine_bindings.glsl), and
// those of them that choose its shader's costly paths: a camera's pass makes
// its pipeline with these known (the shaders' constant 2).
inline constexpr std::uint32_t k_material_unlit = 1u, k_material_fog = 2u, k_material_receives_shadows = 4u,
                               k_material_normal_map = 8u, k_material_double_sided = 16u,
                               k_material_occlusion_map = 32u, k_material_transmission = 64u,
                               k_material_base_texture = 128u;
std::uint32_t material_bits(const StandardMaterial& s);
inline constexpr std::uint32_t k_material_path_bits = k_material_unlit | k_material_receives_shadows |
                                                      k_material_normal_map | k_material_occlusion_map |
                                                      k_material_transmission | k_material_base_texture;

// The FRAME_* bits of engine_frame.glsl: what a camera's frame record keeps
// the same over its pass (the shaders' constant 3).
inline constexpr std::uint32_t k_frame_scene_light = 1u, k_frame_ssao = 2u, k_frame_fog = 4u, k_frame_fog_air = 8u,
                               k_frame_fog_glow = 16u, k_frame_grading = 32u, k_frame_tonemap_shift = 8u;

// The instanced draws of each shadow cascade; an empty optional: the
// cascade keeps its layer.
using ShadowBatches = std::array<std::optional<std::vector<Batch>>, k_max_shadow_cascades>;

struct GuiCanvasTarget {
  ImageHandle image;  // in `images`
  VkImageView unorm_view = VK_NULL_HANDLE;
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  void* context = nullptr;  // ImGuiContext*
  GpuBuffer readback;
  RgbaImage captured;
};

// Depth and multisampling targets of cameras that draw into images of their
// own, by size (render_target.cpp); freed with the renderer.
struct ImageTargets;
struct ImageTargetsDeleter {
  void operator()(ImageTargets* targets) const;
};

// Viewport and scissor over `r`.
inline void set_viewport(VkCommandBuffer cmd, VkRect2D r) {
  VkViewport vp{float(r.offset.x), float(r.offset.y), float(r.extent.width), float(r.extent.height), 0.0f, 1.0f};
  vkCmdSetViewport(cmd, 0, 1, &vp);
  vkCmdSetScissor(cmd, 0, 1, &r);
}

// Inputs of a full-screen pass (set 0, bindings 0…3; null: unused).
inline constexpr std::uint32_t k_post_inputs = 4;
inline constexpr std::uint32_t k_post_push_size = 128;
using PostInputs = std::array<VkImageView, k_post_inputs>;

// A screen effect's fragment stage; `broken` once it could not be made.
struct PostEffect {
  VkShaderModule frag = VK_NULL_HANDLE;
  bool broken = false;
};

// Temporal anti-aliasing: one history image per target (the window, each
// render image, each headset eye), and what each of its cameras saw last.
struct TaaCamera {
  bool valid = false;
  glm::dmat4 view_proj{1.0};  // unjittered
  glm::mat4 world{1.0f};
  VkRect2D area{};
};
struct TaaHistory {
  // Two pictures in turn: the resolve reads last frame's blend from one and
  // writes this frame's into the other (the next frame's history).
  GpuImage images[2];
  std::uint32_t newest = 0;  // which of `images` holds the latest blend
  float time = 0.0f;         // FrameInput::time of the target's last frame
  std::uint32_t frame = 0;  // picks the jitter
  std::vector<TaaCamera> cameras;
  // Screen motion (RG16F, pixels) of the objects that moved, written per
  // camera where they are seen; the model matrices and mesh versions of the
  // keyed items of the target's last frame, to tell which moved or had
  // their vertices rewritten.
  GpuImage motion;
  struct Seen {
    glm::mat4 model{1.0f};
    std::uint32_t mesh = 0, version = 0;
  };
  std::unordered_map<std::uint64_t, Seen> models;
};

// What one frame draws, and one camera's part of it (render_frame_plan.hpp).
struct FramePlan;
struct CameraDraws;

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

  // The device is a CPU rasteriser (lavapipe): multisampling is replaced by
  // the post-process anti-aliasing there.
  bool cpu_device = false;
  bool post_aa = false;  // effective: the preset's, or instead of multisampling
  bool told_msaa_replaced = false, told_taa_missing = false;  // the latter: its shader failed
  std::vector<RenderMessage> messages;
  void note(bool warning, std::string text) { messages.push_back({warning, std::move(text)}); }
  void choose_samples();

  // Targets.
  GpuImage color, depth, msaa_color, msaa_depth;
  // Cascaded shadow map: one layer per cascade the quality allows; `shadow`'s
  // own view is the 2-D array the shaders sample, `shadow_layers` the views
  // the cascades are drawn into.
  GpuImage shadow;
  std::vector<VkImageView> shadow_layers;
  VkFormat shadow_format = VK_FORMAT_D32_SFLOAT;
  ShadowCacheState shadow_cache;
  // Depth of the opaque objects seen by the camera being drawn (prepass),
  // sampled by blended materials (water) at set 0, binding 2.
  GpuImage scene_depth;
  VkImageView color_unorm_view = VK_NULL_HANDLE;  // the GUI draws in display values
  // Display image the cameras draw into before the post-process
  // anti-aliasing writes `color`.
  GpuImage ldr;
  // Scene light (after exposure) when a later pass finishes the picture
  // (bloom); its multisampled twin; the bloom's chain of ever smaller images.
  GpuImage hdr, msaa_hdr;
  std::vector<GpuImage> bloom;
  // Occlusion culling: each target's depth pyramid from its last frame (by
  // the target's colour image), the image its 8 × 8 maxima are drawn into
  // and the buffer they are read back through; what the frame being drawn
  // will leave there.
  std::map<VkImage, DepthPyramid> pyramids;
  struct DepthBlocks {
    GpuImage image;
    GpuBuffer readback;
  };
  std::map<std::pair<std::uint32_t, std::uint32_t>, DepthBlocks> depth_blocks;  // by size
  PostEffect hzb_effect;
  struct PendingPyramid {
    VkImage key = VK_NULL_HANDLE;
    glm::uvec2 size{0};
    const GpuBuffer* readback = nullptr;
    DepthPyramid meta;
  };
  std::optional<PendingPyramid> pending_pyramid;
  // Records the 8 × 8 maxima of `depth` over `area` for the camera `cv`.
  void record_depth_blocks(const CameraView& cv, VkRect2D area, const glm::mat4& projection, VkDescriptorSet frame_set);
  void take_depth_blocks();
  // The pyramid of a camera that moved, from this frame: the depth of the
  // solid occluders in view (`occluders`, opaque items drawn whole with the
  // standard vertex stage, near to far) is drawn and its blocks read back at
  // once, before the frame is recorded.
  void refresh_depth_pyramid(const FrameInput& frame, const CameraView& cv, VkRect2D area,
                             const glm::mat4& projection, VkDescriptorSet frame_set,
                             std::span<const std::uint32_t> occluders, std::span<const std::uint32_t> index_counts,
                             const ClusterPicks& picks, std::span<const std::vector<MeshCluster>* const> mesh_clusters);
  // Ambient occlusion (raw, then blurred) and the opaque scene's colour for
  // transmissive materials.
  GpuImage ssao_raw, ssao, transmission;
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
  // Handles of removed assets, given to the next ones added: the tables
  // stay as long as the most assets ever held at once, not as all the
  // assets a session ever made.
  std::vector<std::uint32_t> free_meshes, free_images, free_materials;
  std::uint64_t assets_added = 0;            // Renderer::asset_mark
  std::vector<std::uint64_t> image_serials;  // beside `images`
  void note_image(std::uint32_t id) {
    if (image_serials.size() < images.size()) image_serials.resize(images.size(), 0);
    image_serials[id - 1] = ++assets_added;
  }
  bool mesh_live(MeshHandle h) const { return h.id > 0 && h.id <= meshes.size() && meshes[h.id - 1].live; }
  bool material_live(MaterialHandle h) const {
    return h.id > 0 && h.id <= materials.size() && materials[h.id - 1].live;
  }
  // Puts `g` in a free slot of `table` (or at its end); its 1-based handle.
  template <class T>
  static std::uint32_t place(std::vector<T>& table, std::vector<std::uint32_t>& free, T g) {
    if (free.empty()) {
      table.push_back(std::move(g));
      return static_cast<std::uint32_t>(table.size());
    }
    const std::uint32_t id = free.back();
    free.pop_back();
    table[id - 1] = std::move(g);
    return id;
  }
  std::vector<FrameSlot> slots;
  std::map<const std::uint32_t*, VkShaderModule> ext_modules;

  VkShaderModule depth_vert = VK_NULL_HANDLE;
  // Shadow pass of alpha-masked materials with a base colour texture.
  VkShaderModule shadow_mask_vert = VK_NULL_HANDLE, shadow_mask_frag = VK_NULL_HANDLE;
  // Moving objects' screen motion (temporal anti-aliasing): its stages and
  // layout (the frame record; last frame's transform and the jitter pushed).
  VkShaderModule motion_vert = VK_NULL_HANDLE, motion_frag = VK_NULL_HANDLE, motion_mask_frag = VK_NULL_HANDLE;
  VkShaderModule motion_deform_vert = VK_NULL_HANDLE;  // rewritten meshes: where each vertex was
  // Animated materials' motion stages: the frame, material and extension
  // sets with the motion pass's push constants, by extension texture count.
  std::map<std::uint32_t, VkPipelineLayout> motion_ext_layouts;
  VkPipelineLayout motion_ext_layout(std::uint32_t textures);
  VkPipelineLayout motion_pipeline_layout = VK_NULL_HANDLE;
  VkShaderModule standard_vert = VK_NULL_HANDLE, standard_frag = VK_NULL_HANDLE, shadow_vert = VK_NULL_HANDLE,
                 sky_vert = VK_NULL_HANDLE, sky_frag = VK_NULL_HANDLE, gizmo_vert = VK_NULL_HANDLE,
                 gizmo_frag = VK_NULL_HANDLE;
  std::map<decltype(PipelineDesc{}.key()), VkPipeline> pipelines;

  // Device timestamps between the parts of the frame (RenderStats::passes).
  VkQueryPool timestamps = VK_NULL_HANDLE;
  std::vector<std::string> timestamp_names;
  void mark(const char* name);

  GpuBuffer gizmo_buffer;
  // The frame's instance records (binding 1 of the scene pipelines), sized
  // to what the frame draws.
  GpuBuffer instance_buffer;
  void upload_instances(const std::vector<InstanceRecord>& records);
  // One instanced draw of `b` (its mesh and index count) with the fade
  // `dither`; pipeline and descriptor sets already bound.
  void draw_batch(const Batch& b, const FrameInput& frame, VkPipelineLayout layout, std::int32_t dither);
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

  std::unique_ptr<ImageTargets, ImageTargetsDeleter> image_targets;

  // Full-screen passes (render_post.cpp).
  bool post_ready = false;
  VkShaderModule post_vert = VK_NULL_HANDLE;
  VkDescriptorSetLayout post_set_layout = VK_NULL_HANDLE;
  VkPipelineLayout post_pipeline_layout = VK_NULL_HANDLE;
  std::vector<VkShaderModule> post_modules;
  std::map<PostInputs, VkDescriptorSet> post_sets;
  // Temporal anti-aliasing's histories by target: the colour image's
  // handle, or the key a caller gives an image it cycles (headset eyes).
  std::map<std::uint64_t, TaaHistory> taa_histories;
  std::uint64_t taa_history_key = 0;  // set while drawing into such an image
  PostEffect taa_effect;
  VkPipeline taa_pipeline();
  TaaHistory& taa_history();
  void destroy_taa_histories();
  void destroy_taa_history(VkImage color_image);  // the history of that target's colour image
  PostEffect aa_effect, composite_effect, bloom_down_effect, bloom_first_effect, bloom_up_effect, ssao_effect,
      ssao_blur_effect;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  ~Impl();
  // Null-safe destruction of small objects, kept in the device's tally.
  void destroy_shader(VkShaderModule m) {
    if (m) vkDestroyShaderModule(ctx->device, m, nullptr), ctx->tally.gone(VkObjectKind::ShaderModule);
  }
  void destroy_sampler(VkSampler s) {
    if (s) vkDestroySampler(ctx->device, s, nullptr), ctx->tally.gone(VkObjectKind::Sampler);
  }
  void destroy_pipeline_layout(VkPipelineLayout l) {
    if (l) vkDestroyPipelineLayout(ctx->device, l, nullptr), ctx->tally.gone(VkObjectKind::PipelineLayout);
  }
  void destroy_set_layout(VkDescriptorSetLayout l) {
    if (l) vkDestroyDescriptorSetLayout(ctx->device, l, nullptr), ctx->tally.gone(VkObjectKind::DescriptorSetLayout);
  }
  void destroy_view(VkImageView v) {
    if (v) vkDestroyImageView(ctx->device, v, nullptr), ctx->tally.gone(VkObjectKind::ImageView);
  }
  void destroy_framebuffer(VkFramebuffer f) {
    if (f) vkDestroyFramebuffer(ctx->device, f, nullptr), ctx->tally.gone(VkObjectKind::Framebuffer);
  }
  std::expected<void, std::string> init();
  VkShaderModule shader(std::span<const std::uint32_t> words);
  VkPipeline pipeline(const PipelineDesc& d);
  // As `pipeline`, but null instead of aborting when the driver refuses it.
  VkPipeline try_pipeline(const PipelineDesc& d);
  VkShaderModule try_shader(std::span<const std::uint32_t> words);
  bool init_post();
  void disable_effect(PostEffect& e, const std::string& name);
  // `outputs`: colour attachments the fragment stage writes (1 or 2).
  VkPipeline post_pipeline(PostEffect& e, const std::string& name, std::span<const std::uint32_t> frag,
                           VkFormat format, bool additive, std::uint32_t outputs = 1);
  VkDescriptorSet post_set(const PostInputs& inputs);
  void free_post_sets();
  // One full-screen triangle into `target` (colour attachment layout) with
  // the inputs (shader-read layout) and the frame record as set 1;
  // `second_target`, when given, is the pipeline's second output.
  void record_post(VkPipeline p, VkImageView target, VkExtent2D size, const PostInputs& inputs, const void* push,
                   std::uint32_t push_size, VkDescriptorSet frame_set, bool load,
                   const VkRect2D* area = nullptr, VkImageView second_target = VK_NULL_HANDLE);
  VkPipeline aa_pipeline();
  void record_aa(VkDescriptorSet frame_set);
  // Bloom and the final tone mapping of `hdr` into `target` (render_post.cpp).
  bool hdr_ready();
  // `drawn`: the part of the target the cameras drew; bloom stays inside it.
  void record_bloom_and_composite(const Camera3d& cam, VkDescriptorSet frame_set, const GpuImage& target,
                                  const VkRect2D& drawn);
  // Ambient occlusion of one camera's viewport from its depth prepass.
  bool ssao_ready();
  void record_ssao(VkDescriptorSet frame_set);
  void create_post_targets();
  void destroy_post_targets();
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
  // The frame's parts, called in turn by `render` (render_frame*.cpp), which
  // hand what they worked out on in a FramePlan (render_frame_plan.hpp).
  void plan_frame(const FrameInput& frame, FramePlan& p);
  void plan_taa(const FrameInput& frame, FramePlan& p);
  void write_frame_record(const FrameInput& frame, const FramePlan& p, FrameSlot& s, const CameraView* cv);
  void upload_gizmos(const FrameInput& frame, FramePlan& p);
  void plan_draws(const FrameInput& frame, FramePlan& p);
  // Which of camera `ci`'s opaque items moved or sway (temporal anti-aliasing).
  void plan_motion(const FrameInput& frame, FramePlan& p, std::size_t ci, std::span<const std::uint32_t> opaque);
  void keep_taa_models(const FrameInput& frame, TaaHistory& taa);
  void record_cameras(const FrameInput& frame, const FramePlan& p);
  void record_camera(const FrameInput& frame, const FramePlan& p, std::size_t ci);
  void record_depth_prepass(const FrameInput& frame, VkRect2D area, VkDescriptorSet fset, const CameraDraws& cd);
  void record_gizmos(const FrameInput& frame, const FramePlan& p, VkDescriptorSet fset);
  void record_motion(const FrameInput& frame, const FramePlan& p, std::size_t ci, VkRect2D area);
  void record_taa_resolve(const FramePlan& p);
  void read_pass_times();
  // A camera's viewport size and its area in the target (all of it without
  // a viewport); the smallest area holding every camera's.
  glm::uvec2 camera_size(const CameraView& cv) const;
  VkRect2D camera_area(const CameraView* cv) const;
  VkRect2D drawn_area(const FramePlan& p) const;
  // An item's mesh and material, null when its handle is unknown (or the
  // mesh has no indices).
  const GpuMesh* mesh_of(const DrawItem& d) const;
  const GpuMaterial* mat_of(const DrawItem& d) const;
  // Clears the whole of a colour target to black.
  void clear_whole(VkImageView view);
  // Shadow pass (render_shadow.cpp): this frame's casters; the instanced
  // draws of the cascades marked in `redraw` (casters inside each one's
  // box of `shadow_cache`); their recording.
  std::vector<ShadowCaster> shadow_casters(const FrameInput& frame) const;
  ShadowBatches plan_shadow_batches(const FrameInput& frame, const std::array<bool, k_max_shadow_cascades>& redraw,
                                    std::span<const std::uint32_t> index_counts,
                                    std::span<const std::vector<MeshCluster>* const> mesh_clusters,
                                    std::vector<InstanceRecord>& records);
  // The items of `items` whose meshes are split into clusters, for
  // `pick_clusters`.
  std::vector<ClusterCandidate> cluster_candidates(const FrameInput& frame, std::span<const std::uint32_t> items) const;
  void record_shadows(const FrameInput& frame, const ShadowBatches& batches, VkDescriptorSet frame_set);
};

std::expected<ImageHandle, std::string> add_image_impl(Renderer::Impl& r, const Image& im);
// Whether image `id` was made by add_render_image (render_target.cpp).
bool is_render_image(const Renderer::Impl& r, std::uint32_t id);
// Instance extensions SDL needs for a surface on this window.
std::expected<std::vector<const char*>, std::string> window_instance_extensions(SDL_Window* window);
std::expected<void, std::string> create_window_surface(Renderer::Impl& r);
// An RGBA8 UNORM image with `bytes` (width × height × 4), ready for sampling.
GpuImage upload_gui_image(Renderer::Impl& r, std::uint32_t width, std::uint32_t height,
                          std::span<const std::uint8_t> bytes);
// Records the GUI toolkit's draw lists over the colour target.
void record_gui(Renderer::Impl& r, ImDrawData* data);

}  // namespace engine
