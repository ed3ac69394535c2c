// The GUI toolkit without a renderer: frames are built and closed, their
// draw lists dropped. Headless applications (tests, benchmarks) run their
// GUI systems through it exactly as the windowed game does.
#include <imgui.h>

#include <memory>

#include "engine/app.hpp"
#include "engine/gfx/gui.hpp"
#include "engine/gfx/gui_fonts.hpp"
#include "engine/gfx/gui_pointer.hpp"
#include "engine/gfx/gui_report.hpp"
#include "engine/gfx/window.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"

namespace engine {

namespace {

// The atlas must be built before a frame starts; nothing uploads it.
void build_atlas() {
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Asking for the pixels makes ImGui build the atlas if it is not built yet; the results
  // themselves are not used.
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
}

// The context, which goes with the application.
struct ContextOwner {
  ContextOwner() : context(ImGui::CreateContext()) {
    // CreateContext makes the new context current only when there was none, and the GetIO calls
    // below must reach this one.
    ImGui::SetCurrentContext(context);
    // Without a file name ImGui neither loads nor saves window settings, so runs do not depend on
    // what an earlier one left on disk.
    ImGui::GetIO().IniFilename = nullptr;
    // Large draw lists split as a renderer with vertex offsets would have
    // them (the Vulkan back end does).
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    build_atlas();
  }
  // A copy would destroy the same context twice.
  ContextOwner(const ContextOwner&) = delete;
  ContextOwner& operator=(const ContextOwner&) = delete;
  ~ContextOwner() {
    // EndFrame acts on the current context, so it is called only when that is this one and its
    // frame is still open.
    if (ImGui::GetCurrentContext() == context && open) ImGui::EndFrame();
    ImGui::DestroyContext(context);
  }
  ImGuiContext* context = nullptr;
  bool open = false;
};

// Resource.
struct HeadlessGui {
  // Held by pointer so that the resource can be moved while the context keeps a single owner.
  std::unique_ptr<ContextOwner> owner;
};

void headless_gui_begin(World& world) {
  ContextOwner& gui = *world.resource_mut<HeadlessGui>().owner;
  // `open` pairs the two systems: a second begin before the end does nothing, and neither does an
  // end without a begin.
  if (gui.open) return;
  ImGui::SetCurrentContext(gui.context);
  // Fonts are swapped before NewFrame, because install_gui_fonts refuses an atlas locked by a
  // running frame. `pending` is cleared whatever the outcome, so a bad font is reported once
  // rather than retried every frame.
  if (auto* fonts = world.try_resource_mut<GuiFonts>(); fonts && fonts->pending) {
    fonts->pending = false;
    GuiFontInstall done = install_gui_fonts(*ImGui::GetIO().Fonts, fonts->fonts);
    fonts->installed = std::move(done.fonts);
    fonts->errors = std::move(done.errors);
    build_atlas();
    if (const auto* log = world.try_resource<Log>())
      for (const auto& e : fonts->errors) log->warn(e);
  }
  const auto* win = world.try_resource<Window>();
  // Without a window a fixed size stands in; headless_gui_end uses the same one, so that layout
  // and placement agree.
  glm::vec2 size = win ? glm::vec2(float(win->width), float(win->height)) : glm::vec2(1600.0f, 900.0f);
  std::optional<glm::vec2> cursor = win ? win->cursor : std::nullopt;
  const auto* buttons = world.try_resource<ButtonInput<MouseButton>>();
  const auto* zoom = world.try_resource<GuiZoom>();
  const auto* time = world.try_resource<Time>();
  gui_report_begin(world.try_resource_mut<GuiReport>());
  // A button that was just pressed counts as down even if it is no longer held, so a very short
  // click still reaches the GUI. Without a Time resource the delta is 0, which the callee replaces
  // by its default step.
  gui_new_frame_headless(size, time ? time->delta() : 0.0f, cursor ? &*cursor : nullptr,
                         buttons && (buttons->pressed(MouseButton::Left) || buttons->just_pressed(MouseButton::Left)),
                         zoom ? *zoom : GuiZoom{});
  gui.open = true;
}

void headless_gui_end(World& world) {
  ContextOwner& gui = *world.resource_mut<HeadlessGui>().owner;
  if (!gui.open) return;
  ImGui::SetCurrentContext(gui.context);
  // Render also ends the frame, so no separate EndFrame is needed here.
  ImGui::Render();
  if (const auto* zoom = world.try_resource<GuiZoom>(); zoom && ImGui::GetDrawData()) {
    const auto* win = world.try_resource<Window>();
    const glm::vec2 size = win ? glm::vec2(float(win->width), float(win->height)) : glm::vec2(1600.0f, 900.0f);
    place_gui_draw_data(*ImGui::GetDrawData(), *zoom, size);
  }
  gui.open = false;
  const auto* mapping = world.try_resource<GuiZoom>();
  // These areas outlive the frame: the ruling added in build reads them in PreUpdate to set
  // wants_pointer, which is why only wants_keyboard is written below.
  world.resource_mut<GuiPointerAreas>() = gui_pointer_areas(mapping ? *mapping : GuiZoom{});
  if (auto* report = world.try_resource_mut<GuiReport>()) {
    const auto* win = world.try_resource<Window>();
    const glm::vec2 size = win ? glm::vec2(float(win->width), float(win->height)) : glm::vec2(1600.0f, 900.0f);
    gui_report_end(*report, mapping ? *mapping : GuiZoom{}, size, world.try_resource<Log>());
  }
  world.resource_mut<GuiState>().wants_keyboard = ImGui::GetIO().WantCaptureKeyboard;
}

}  // namespace

void HeadlessGuiPlugin::build(App& app) const {
  app.init_resource<GuiState>();
  app.init_resource<GuiMemory>();
  app.init_resource<GuiZoom>();
  app.init_resource<GuiFonts>();
  app.insert_resource(HeadlessGui{std::make_unique<ContextOwner>()});
  // Also creates the GuiPointerAreas resource that headless_gui_end writes to.
  add_gui_pointer_ruling(app);
  // The frame is open only from this system until the one in Last, so widgets must be submitted
  // between the two.
  app.add_systems(PostUpdate, headless_gui_begin);
  app.add_systems(Last, headless_gui_end);
}

}  // namespace engine
