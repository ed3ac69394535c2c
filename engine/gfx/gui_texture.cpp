// Images shown by the GUI toolkit: textures from RGBA bytes for the main
// context, and second contexts drawn into images of their own.
#include <imgui.h>
#include <imgui_impl_vulkan.h>

#include <cmath>
#include <cstring>

#include "engine/gfx/color.hpp"
#include "engine/gfx/imgui/imgui_impl_vulkan_textures.hpp"
#include "engine/gfx/render_internal.hpp"

namespace engine {
namespace {

// Restores the GUI context that was current when it was made.
struct ContextRestore {
  // ImGui keeps its current context in a global, and the back end's functions act on that one.
  // Restoring it in a destructor covers the early error returns too.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ~ContextRestore() { ImGui::SetCurrentContext(previous); }
};

// Vulkan refuses an extent of zero, and the device's limit bounds each side separately.
std::expected<void, std::string> check_gui_size(const VkContext& ctx, std::uint32_t width, std::uint32_t height) {
  VkPhysicalDeviceProperties props;
  vkGetPhysicalDeviceProperties(ctx.physical, &props);
  std::uint32_t limit = props.limits.maxImageDimension2D;
  if (width == 0 || height == 0 || width > limit || height > limit)
    return std::unexpected(std::string("taille d'image de l'interface invalide"));
  return {};
}

}  // namespace

// Checks nothing itself: the caller has validated the extent and passes width × height × 4 bytes,
// which the copy reads in full. The returned image is ready for sampling and belongs to the
// caller.
GpuImage upload_gui_image(Renderer::Impl& r, std::uint32_t width, std::uint32_t height,
                          std::span<const std::uint8_t> bytes) {
  // UNORM: the bytes are display values and the GUI draws display values.
  GpuImageDesc d;
  d.format = VK_FORMAT_R8G8B8A8_UNORM;
  d.width = width;
  d.height = height;
  d.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  GpuImage g = create_image(*r.ctx, d);
  // The image is in device memory the CPU does not write directly, so the bytes go through a
  // mapped buffer.
  GpuBuffer staging = create_buffer(*r.ctx, bytes.size(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true);
  std::memcpy(staging.mapped, bytes.data(), bytes.size());
  submit_now(*r.ctx, [&](VkCommandBuffer c) {
    image_barrier(c, g.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkBufferImageCopy copy{};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {width, height, 1};
    vkCmdCopyBufferToImage(c, staging.buffer, g.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
    image_barrier(c, g.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  });
  // Destroying the buffer here relies on submit_now returning only after the device has finished
  // the copy.
  destroy_buffer(*r.ctx, staging);
  return g;
}

// Builds and uploads the new atlas before touching the old one, so a failure leaves the previous
// texture in place. Call it before the context's draw lists are made: commands already recorded in
// them carry the old texture id, whose set is freed here.
std::expected<void, std::string> Renderer::rebuild_gui_fonts(ImGuiContext* context) {
  Impl& r = *impl_;
  if (!r.gui_ready) return std::unexpected(std::string("interface graphique non initialisée"));
  if (!context) context = static_cast<ImGuiContext*>(r.gui_main);
  bool known = context == r.gui_main;
  // Only the main context and the canvases' contexts are accepted, since the set is allocated
  // through the back end of the context made current below.
  for (const auto& c : r.gui_canvases) known = known || c.context == context;
  if (!known) return std::unexpected(std::string("contexte d'interface inconnu"));
  ContextRestore restore;
  ImGui::SetCurrentContext(context);
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  // ImGui locks the atlas while a frame is being built, when its glyphs are in use.
  if (atlas.Locked) return std::unexpected(std::string("polices de l'interface changées pendant une image"));
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
  if (!pixels || w <= 0 || h <= 0) return std::unexpected(std::string("atlas des polices impossible à construire"));
  if (auto ok = check_gui_size(*r.ctx, std::uint32_t(w), std::uint32_t(h)); !ok) return std::unexpected(ok.error());
  std::size_t n = std::size_t(w) * std::size_t(h) * 4;
  GpuImage g = upload_gui_image(r, std::uint32_t(w), std::uint32_t(h), std::span<const std::uint8_t>(pixels, n));
  VkDescriptorSet set = ImGui_ImplVulkan_AddTexture(g.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  if (!set) {
    // Nothing has recorded the new image yet, so it must be released here or it would leak.
    destroy_image(*r.ctx, g);
    return std::unexpected(std::string("trop d'images dans l'interface"));
  }
  r.ctx->tally.made(VkObjectKind::DescriptorSet);
  // The old atlas may still be in use by the last frame's commands.
  vkDeviceWaitIdle(r.ctx->device);
  // No entry means this is the context's first rebuild, with no earlier texture of this function
  // to release.
  if (auto it = r.gui_font_textures.find(context); it != r.gui_font_textures.end()) {
    ImGui_ImplVulkan_RemoveTexture(it->second.first);
    r.ctx->tally.gone(VkObjectKind::DescriptorSet);
    destroy_image(*r.ctx, it->second.second);
  }
  r.gui_font_textures[context] = {set, g};
  atlas.SetTexID(static_cast<ImTextureID>(set));
  // Nothing reads the atlas pixels once they are on the device (several MiB in
  // both forms); the toolkit draws them again if the fonts change.
  atlas.ClearTexData();
  return {};
}

// The byte count must match exactly: a 2 × 2 image needs 16 bytes. The product is computed in
// std::size_t, so large extents do not wrap at 32 bits.
std::expected<GuiTexture, std::string> Renderer::gui_texture_from_rgba(std::uint32_t width, std::uint32_t height,
                                                                        std::span<const std::uint8_t> bytes) {
  Impl& r = *impl_;
  if (!r.gui_ready) return std::unexpected(std::string("interface graphique non initialisée"));
  if (auto ok = check_gui_size(*r.ctx, width, height); !ok) return std::unexpected(ok.error());
  if (bytes.size() != std::size_t(width) * height * 4)
    return std::unexpected(std::string("image de l'interface : nombre d'octets différent de largeur × hauteur × 4"));
  GpuImage g = upload_gui_image(r, width, height, bytes);
  ContextRestore restore;
  // The set comes from the main context's back end whichever context the caller had current;
  // free_gui_texture selects the same one to give it back.
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(r.gui_main));
  VkDescriptorSet set = ImGui_ImplVulkan_AddTexture(g.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  if (!set) {
    destroy_image(*r.ctx, g);
    return std::unexpected(std::string("trop d'images dans l'interface"));
  }
  r.ctx->tally.made(VkObjectKind::DescriptorSet);
  // The set is both the map's key and the id handed out, which is how free_gui_texture finds the
  // image again.
  r.gui_textures.emplace(set, g);
  return GuiTexture{static_cast<void*>(set), width, height};
}

void Renderer::free_gui_texture(GuiTexture& texture) {
  Impl& r = *impl_;
  // The lookup comes before the reset, which erases the id. The caller's handle is cleared even
  // when the id is unknown.
  auto it = r.gui_textures.find(static_cast<VkDescriptorSet>(texture.id));
  texture = {};
  if (it == r.gui_textures.end()) return;
  // Commands already submitted may still sample the image, so the device must be idle before the
  // set and image go.
  vkDeviceWaitIdle(r.ctx->device);
  ContextRestore restore;
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(r.gui_main));
  ImGui_ImplVulkan_RemoveTexture(it->first);
  r.ctx->tally.gone(VkObjectKind::DescriptorSet);
  destroy_image(*r.ctx, it->second);
  r.gui_textures.erase(it);
}

// Makes the image, its view, framebuffer and readback buffer first, then an ImGui context with a
// back end that draws into them. The canvas is registered only once that back end has started.
std::expected<GuiCanvas, std::string> Renderer::add_gui_canvas(std::uint32_t width, std::uint32_t height) {
  Impl& r = *impl_;
  if (!r.gui_ready) return std::unexpected(std::string("interface graphique non initialisée"));
  if (auto ok = check_gui_size(*r.ctx, width, height); !ok) return std::unexpected(ok.error());
  GuiCanvasTarget t;
  // sRGB for materials that sample it, drawn through a UNORM view like the
  // frame's target.
  GpuImageDesc d;
  d.format = VK_FORMAT_R8G8B8A8_SRGB;
  d.width = width;
  d.height = height;
  d.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
            VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  // Vulkan requires this flag for a view whose format differs from the image's.
  d.flags = VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
  GpuImage g = create_image(*r.ctx, d);
  VkImageViewCreateInfo vci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  vci.image = g.image;
  vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
  // Through this view the GUI's display values are blended and stored unchanged, while a material
  // sampling the sRGB image gets them decoded to linear.
  vci.format = VK_FORMAT_R8G8B8A8_UNORM;
  vci.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  ENGINE_VK(vkCreateImageView(r.ctx->device, &vci, nullptr, &t.unorm_view));
  r.ctx->tally.made(VkObjectKind::ImageView);
  VkFramebufferCreateInfo fi{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
  fi.renderPass = r.gui_pass;
  fi.attachmentCount = 1;
  fi.pAttachments = &t.unorm_view;
  fi.width = width;
  fi.height = height;
  fi.layers = 1;
  ENGINE_VK(vkCreateFramebuffer(r.ctx->device, &fi, nullptr, &t.framebuffer));
  r.ctx->tally.made(VkObjectKind::Framebuffer);
  // Holds one tightly packed frame, 256 × 128 × 4 = 131072 bytes for example, and is reused by
  // each capture.
  t.readback = create_buffer(*r.ctx, VkDeviceSize(width) * height * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true);
  // Transparent until first drawn, so materials may sample it at once.
  submit_now(*r.ctx, [&](VkCommandBuffer c) {
    image_barrier(c, g.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkClearColorValue zero{};
    VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdClearColorImage(c, g.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1, &range);
    image_barrier(c, g.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  });
  // Placed in the renderer's image store, so the canvas has an ordinary image handle that a
  // material's texture can name.
  t.image = ImageHandle{Renderer::Impl::place(r.images, r.free_images, g)};
  r.note_image(t.image.id);

  // Its own context and back end (fonts, pipeline, buffers).
  ContextRestore restore;
  ImGuiContext* context = ImGui::CreateContext();
  // CreateContext leaves an already current context current, so the new one has to be selected
  // before its settings are written.
  ImGui::SetCurrentContext(context);
  // Stops this context from loading and saving window positions in ImGui's default settings file.
  ImGui::GetIO().IniFilename = nullptr;
  // One GUI point is one pixel of the image.
  ImGui::GetIO().DisplaySize = ImVec2(float(width), float(height));
  ImGui_ImplVulkan_InitInfo info{};
  info.Instance = r.ctx->instance;
  info.PhysicalDevice = r.ctx->physical;
  info.Device = r.ctx->device;
  info.QueueFamily = r.ctx->queue_family;
  info.Queue = r.ctx->queue;
  info.DescriptorPool = r.gui_pool;
  // A canvas has no swapchain; two is the least the back end accepts, and the image count sets how
  // many sets of vertex and index buffers it cycles through.
  info.MinImageCount = 2;
  info.ImageCount = 2;
  info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
  t.context = context;
  if (!ImGui_ImplVulkan_Init(&info, r.gui_pass)) {
    ImGui::DestroyContext(context);
    r.destroy_framebuffer(t.framebuffer);
    r.destroy_view(t.unorm_view);
    destroy_buffer(*r.ctx, t.readback);
    return std::unexpected(std::string("initialisation du rendu de l'interface impossible"));
  }
  submit_now(*r.ctx, [](VkCommandBuffer c) { ImGui_ImplVulkan_CreateFontsTexture(c); });
  // The upload objects may go only once the copy submitted above has run.
  ImGui_ImplVulkan_DestroyFontUploadObjects();
  r.gui_canvases.push_back(std::move(t));
  // The size after the push is the index plus one, so the first canvas has id 1 and 0 stays free
  // to mean none.
  return GuiCanvas{static_cast<std::uint32_t>(r.gui_canvases.size()), context, r.gui_canvases.back().image, width,
                   height};
}

// Clears the canvas, draws `data` over it and, with `capture`, copies the result to the CPU.
// Between calls the image rests in the shader-read layout: add_gui_canvas leaves it there, the
// first barrier here expects it, and both branches at the end return to it.
std::expected<void, std::string> Renderer::draw_gui_canvas(const GuiCanvas& canvas, ImDrawData* data,
                                                           glm::vec4 clear, bool capture) {
  Impl& r = *impl_;
  // The id must be in range and its context must match, so a handle that mixes two canvases is
  // refused.
  if (canvas.id == 0 || canvas.id > r.gui_canvases.size() ||
      r.gui_canvases[canvas.id - 1].context != canvas.context)
    return std::unexpected(std::string("toile d'interface inconnue"));
  GuiCanvasTarget& t = r.gui_canvases[canvas.id - 1];
  const GpuImage& g = r.images[t.image.id - 1];
  // The image is sRGB: the display-value clear colour is converted so that
  // it is stored as given.
  VkClearColorValue cv{};
  // A display value of 0.5 becomes about 0.214 linear, which the sRGB image encodes back to 0.5.
  // Alpha is not encoded in sRGB formats, so it passes unchanged.
  cv.float32[0] = srgb_to_linear(clear.r);
  cv.float32[1] = srgb_to_linear(clear.g);
  cv.float32[2] = srgb_to_linear(clear.b);
  cv.float32[3] = clear.a;
  ContextRestore restore;
  // The draw uses the pipeline and buffers of the current context's back end, which must be the
  // canvas's own.
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(t.context));
  submit_now(*r.ctx, [&](VkCommandBuffer c) {
    image_barrier(c, g.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    // Clearing outside the render pass means that null or empty draw data still gives a canvas of
    // the plain clear colour.
    vkCmdClearColorImage(c, g.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &cv, 1, &range);
    image_barrier(c, g.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    if (data && data->CmdListsCount > 0) {
      VkRenderPassBeginInfo bi{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
      bi.renderPass = r.gui_pass;
      bi.framebuffer = t.framebuffer;
      bi.renderArea = {{0, 0}, {g.width, g.height}};
      vkCmdBeginRenderPass(c, &bi, VK_SUBPASS_CONTENTS_INLINE);
      ImGui_ImplVulkan_RenderDrawData(data, c);
      vkCmdEndRenderPass(c);
    }
    // Both branches start from the attachment layout, whether or not the pass ran, so the render
    // pass has to leave the image in it.
    if (capture) {
      image_barrier(c, g.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
      VkBufferImageCopy copy{};
      copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      copy.imageExtent = {g.width, g.height, 1};
      // The copy moves raw bytes without sRGB decoding, so the captured pixels are display values.
      vkCmdCopyImageToBuffer(c, g.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, t.readback.buffer, 1, &copy);
      image_barrier(c, g.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    } else {
      image_barrier(c, g.image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    }
  });
  // Read only after the submission, when the buffer holds this frame. Without `capture` the pixels
  // of the last capture are kept.
  if (capture) {
    t.captured.width = g.width;
    t.captured.height = g.height;
    t.captured.pixels.resize(std::size_t(g.width) * g.height * 4);
    std::memcpy(t.captured.pixels.data(), t.readback.mapped, t.captured.pixels.size());
  }
  return {};
}

// Returns a copy of the last captured pixels without any device work. It is empty for an unknown
// id or a canvas not captured yet.
RgbaImage Renderer::read_gui_canvas(const GuiCanvas& canvas) const {
  const Impl& r = *impl_;
  if (canvas.id == 0 || canvas.id > r.gui_canvases.size()) return {};
  return r.gui_canvases[canvas.id - 1].captured;
}

}  // namespace engine
