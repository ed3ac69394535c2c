// The GUI toolkit's Vulkan back end on the renderer's colour target. The
// GUI draws through a UNORM view of the sRGB target: its colours are
// display values and land unchanged.
#include <imgui.h>
#include <imgui_impl_vulkan.h>

#include <cstring>

#include "engine/gfx/imgui/imgui_impl_vulkan_textures.hpp"
#include "engine/gfx/render_internal.hpp"

namespace engine {

// Sets up Dear ImGui's Vulkan back end, draws its lists over the colour target and takes it down
// again. init_gui makes the descriptor pool and render pass, starts the back end on a context and
// uploads the font; create_gui_framebuffer ties the pass to the target's UNORM view. record_gui
// adds the GUI to a frame's commands, and shutdown_gui undoes the setup. The back end keeps its
// state per ImGui context, so the right one has to be current before calls into it.
std::expected<void, std::string> Renderer::Impl::init_gui() {
  VkDevice dev = ctx->device;
  if (!ImGui::GetCurrentContext()) {
    gui_context = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini in the working folder
  }
  // A context that was already there is used but not owned: `gui_context` stays null, and
  // shutdown_gui leaves that context alive.
  gui_main = ImGui::GetCurrentContext();
  VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 256};
  VkDescriptorPoolCreateInfo dpi{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  // Lets single sets be given back, as removing one GUI texture does.
  dpi.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
  dpi.maxSets = 256;
  dpi.poolSizeCount = 1;
  dpi.pPoolSizes = &size;
  ENGINE_VK(vkCreateDescriptorPool(dev, &dpi, nullptr, &gui_pool));
  ctx->tally.made(VkObjectKind::DescriptorPool);

  VkAttachmentDescription att{};
  att.format = VK_FORMAT_R8G8B8A8_UNORM;
  att.samples = VK_SAMPLE_COUNT_1_BIT;
  // Keeps the scene under the GUI. Loading needs a defined initial layout, so the target must
  // already be a colour attachment.
  att.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  att.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  att.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  att.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  att.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  att.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  VkAttachmentReference ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkSubpassDescription sub{};
  sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  sub.colorAttachmentCount = 1;
  sub.pColorAttachments = &ref;
  // Earlier colour writes must be finished and visible before the GUI blends, which reads the
  // target as well as writing it.
  VkSubpassDependency dep{};
  dep.srcSubpass = VK_SUBPASS_EXTERNAL;
  dep.dstSubpass = 0;
  dep.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dep.dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dep.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  dep.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT;
  VkRenderPassCreateInfo rpi{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
  rpi.attachmentCount = 1;
  rpi.pAttachments = &att;
  rpi.subpassCount = 1;
  rpi.pSubpasses = &sub;
  rpi.dependencyCount = 1;
  rpi.pDependencies = &dep;
  ENGINE_VK(vkCreateRenderPass(dev, &rpi, nullptr, &gui_pass));
  ctx->tally.made(VkObjectKind::RenderPass);

  ImGui_ImplVulkan_InitInfo info{};
  info.Instance = ctx->instance;
  info.PhysicalDevice = ctx->physical;
  info.Device = dev;
  info.QueueFamily = ctx->queue_family;
  info.Queue = ctx->queue;
  info.DescriptorPool = gui_pool;
  info.MinImageCount = 2;
  info.ImageCount = 2;
  info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
  if (!ImGui_ImplVulkan_Init(&info, gui_pass))
    return std::unexpected(std::string("initialisation du rendu de l'interface impossible"));
  gui_ready = true;
  // The copy has to be over before the next line frees the upload objects.
  submit_now(*ctx, [](VkCommandBuffer c) { ImGui_ImplVulkan_CreateFontsTexture(c); });
  ImGui_ImplVulkan_DestroyFontUploadObjects();
  create_gui_framebuffer();
  return {};
}

// Depends on the pass and on the present UNORM view, width and height, so it has to be called
// again when those are replaced. The old framebuffer goes first; a null one is skipped.
void Renderer::Impl::create_gui_framebuffer() {
  destroy_framebuffer(gui_framebuffer);
  VkFramebufferCreateInfo fi{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
  fi.renderPass = gui_pass;
  fi.attachmentCount = 1;
  fi.pAttachments = &color_unorm_view;
  fi.width = width;
  fi.height = height;
  fi.layers = 1;
  ENGINE_VK(vkCreateFramebuffer(ctx->device, &fi, nullptr, &gui_framebuffer));
  ctx->tally.made(VkObjectKind::Framebuffer);
}

// The pool and pass are freed even when the back end never started, so a failed init_gui can be
// undone here too. The device must be done with the GUI's last commands. The pool goes last, since
// removed textures give their sets back to it.
void Renderer::Impl::shutdown_gui() {
  for (auto& [context, texture] : gui_font_textures) destroy_image(*ctx, texture.second);
  ctx->tally.gone(VkObjectKind::DescriptorSet, std::int64_t(gui_font_textures.size()));
  gui_font_textures.clear();  // their sets go with the pool
  if (gui_ready) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    for (auto& c : gui_canvases) {
      ImGui::SetCurrentContext(static_cast<ImGuiContext*>(c.context));
      ImGui_ImplVulkan_Shutdown();
      ImGui::DestroyContext(static_cast<ImGuiContext*>(c.context));
      // A destroyed context must not be made current again at the end.
      if (previous == c.context) previous = nullptr;
      destroy_framebuffer(c.framebuffer);
      destroy_view(c.unorm_view);
      destroy_buffer(*ctx, c.readback);
    }
    gui_canvases.clear();
    // Removing the textures and the last shutdown act on the current context's back end, so the
    // textures have to go while it still exists.
    ImGui::SetCurrentContext(static_cast<ImGuiContext*>(gui_main));
    for (auto& [set, image] : gui_textures) {
      ImGui_ImplVulkan_RemoveTexture(set);
      ctx->tally.gone(VkObjectKind::DescriptorSet);
      destroy_image(*ctx, image);
    }
    gui_textures.clear();
    ImGui_ImplVulkan_Shutdown();
    if (gui_context) {
      ImGui::DestroyContext(static_cast<ImGuiContext*>(gui_context));
      if (previous == gui_context) previous = nullptr;
    }
    ImGui::SetCurrentContext(previous);
    gui_context = nullptr;
    gui_main = nullptr;
    gui_ready = false;
  }
  destroy_framebuffer(gui_framebuffer);
  gui_framebuffer = VK_NULL_HANDLE;
  if (gui_pass) vkDestroyRenderPass(ctx->device, gui_pass, nullptr), ctx->tally.gone(VkObjectKind::RenderPass);
  gui_pass = VK_NULL_HANDLE;
  if (gui_pool) vkDestroyDescriptorPool(ctx->device, gui_pool, nullptr), ctx->tally.gone(VkObjectKind::DescriptorPool);
  gui_pool = VK_NULL_HANDLE;
}

void record_gui(Renderer::Impl& r, ImDrawData* data) {
  // The pass starts and ends in the same layout, so leaving it out does not change the target's
  // state.
  if (!data || data->CmdListsCount == 0) return;
  VkRenderPassBeginInfo bi{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
  bi.renderPass = r.gui_pass;
  bi.framebuffer = r.gui_framebuffer;
  bi.renderArea = {{0, 0}, {r.width, r.height}};
  vkCmdBeginRenderPass(r.cmd, &bi, VK_SUBPASS_CONTENTS_INLINE);
  // The back end's state belongs to the context the renderer set up, even
  // when another one (a canvas) is current.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(r.gui_main));
  ImGui_ImplVulkan_RenderDrawData(data, r.cmd);
  ImGui::SetCurrentContext(previous);
  vkCmdEndRenderPass(r.cmd);
}

}  // namespace engine
