/*
 * Connects the renderer, the SDL window and ImGui to the engine's schedules. RenderPlugin::build
 * inserts the resources, opens the window, makes the renderer and stores both in RenderDevice; a
 * failure is kept there as text and becomes an exit at Startup. Each update, gui_begin opens an
 * ImGui frame in PostUpdate, then in Last render_world closes it, turns the world into a
 * FrameInput through scene_frame and draws it. GuiFrameOpen carries the state between those two,
 * so NewFrame and Render stay paired. Assets of despawned owners are released just before drawing,
 * and holdings are reported after it.
 */
#include "engine/gfx/render_plugin.hpp"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/app.hpp"
#include "engine/gfx/gui.hpp"
#include "engine/gfx/gui_fonts.hpp"
#include "engine/gfx/gui_pointer.hpp"
#include "engine/gfx/gui_report.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/gfx/visibility_range.hpp"
#include "engine/input.hpp"
#include "engine/tasks.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/visibility.hpp"

namespace engine {

RenderDevice::RenderDevice(RenderDevice&& o) noexcept
    : renderer(std::move(o.renderer)),
      error(std::move(o.error)),
      window(o.window),
      before_shutdown(std::move(o.before_shutdown)) {
  // A moved-from optional still holds a value, so it is reset by hand; otherwise `o` would go on
  // looking like a device with a renderer.
  o.renderer.reset();
  o.window = nullptr;
  o.before_shutdown.clear();
}

// Tears down the current device in full, its before_shutdown callbacks included, then rebuilds in
// the same storage with the move constructor. That constructor is noexcept, so the object can't be
// left destroyed halfway.
RenderDevice& RenderDevice::operator=(RenderDevice&& o) noexcept {
  if (this != &o) {
    this->~RenderDevice();
    new (this) RenderDevice(std::move(o));
  }
  return *this;
}

// The order matters: callbacks first, while renderer and window still work, then ImGui's SDL
// backend, the renderer, and the window last. A moved-from device has none of these, so destroying
// it does nothing.
RenderDevice::~RenderDevice() {
  for (auto& f : before_shutdown) f();
  // Worked out before the renderer is reset, because the test itself needs the renderer to be
  // there. A headless device never started the SDL backend and must not shut it down.
  bool sdl_gui = window && renderer && ImGui::GetCurrentContext();
  if (sdl_gui) ImGui_ImplSDL2_Shutdown();
  renderer.reset();  // before the window: the surface lives on it
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
}

namespace {

// True from gui_begin's NewFrame until render_world's ImGui::Render.
struct GuiFrameOpen {
  bool open = false;
};

// build() can't stop the app itself, so a missing renderer is turned into exit code 1 here. The
// message also goes to stderr, for whoever doesn't see the log.
void report_render_failure(Res<RenderDevice> dev, Res<Log> log, MessageWriter<AppExit> exit) {
  if (dev->renderer) return;
  log->error("rendu impossible : " + dev->error);
  std::fprintf(stderr, "Rendu impossible : %s\n", dev->error.c_str());
  exit.write(AppExit::error(1));
}

void gui_begin(World& world) {
  auto& dev = world.resource_mut<RenderDevice>();
  auto& open = world.resource_mut<GuiFrameOpen>();
  // A frame still open means nothing has rendered since the last call; starting another would
  // break ImGui's pairing of NewFrame and Render.
  if (!dev.renderer || !ImGui::GetCurrentContext() || open.open) return;
  // Fonts asked for since the last frame: installed while no frame is open.
  if (auto* fonts = world.try_resource_mut<GuiFonts>(); fonts && fonts->pending) {
    // Cleared before the installation, so a font that fails is reported once and not tried again
    // every frame.
    fonts->pending = false;
    GuiFontInstall done = install_gui_fonts(*ImGui::GetIO().Fonts, fonts->fonts);
    fonts->installed = std::move(done.fonts);
    fonts->errors = std::move(done.errors);
    // The atlas has changed, so the renderer's copy has to be rebuilt before anything is drawn
    // with it. A failure joins the font errors and is logged with them.
    if (auto up = dev.renderer->rebuild_gui_fonts(); !up) fonts->errors.push_back(up.error());
    if (const auto* log = world.try_resource<Log>())
      for (const auto& e : fonts->errors) log->warn(e);
  }
  const Window& win = world.resource<Window>();
  float dt = world.resource<Time>().delta();
  const auto* zoom = world.try_resource<GuiZoom>();
  const GuiZoom mapping = zoom ? *zoom : GuiZoom{};
  if (dev.window) {
    // The SDL backend fills in the display size and its own idea of the mouse, so the pointer and
    // the zoom are applied after it. Both must be in place before ImGui::NewFrame reads the IO
    // state.
    ImGui_ImplSDL2_NewFrame();
    // The pointer the frame's systems saw, not the platform's live one.
    const auto* buttons = world.try_resource<ButtonInput<MouseButton>>();
    feed_gui_pointer(ImGui::GetIO(), win.cursor, buttons);
    apply_gui_zoom(mapping);
    gui_report_begin(world.try_resource_mut<GuiReport>());
    ImGui::NewFrame();
  } else {
    gui_report_begin(world.try_resource_mut<GuiReport>());
    // The zero is only a filler: without a cursor a null pointer is passed below, not the position
    // (0, 0).
    glm::vec2 cursor = win.cursor.value_or(glm::vec2(0));
    const auto* buttons = world.try_resource<ButtonInput<MouseButton>>();
    // just_pressed counts as held too, so a click pressed and released within one frame still
    // reaches ImGui as a press.
    gui_new_frame_headless(glm::vec2(dev.renderer->size()), dt, win.cursor ? &cursor : nullptr,
                           buttons && (buttons->pressed(MouseButton::Left) || buttons->just_pressed(MouseButton::Left)),
                           mapping);
  }
  open.open = true;
}

// The owners of OwnedRenderAssets seen so far, to release what each one
// owned after it is despawned.
struct OwnedAssetsHeld {
  std::vector<std::pair<Entity, RenderAssets>> held;
};

// Last, before the frame: the assets of owners despawned since.
void release_owned_assets(World& world) {
  // The assets are copied out while the owner lives, since its component can no longer be read
  // once the entity is gone.
  auto& held = world.resource_mut<OwnedAssetsHeld>().held;
  for (auto [e, owned] : world.query<Entity, const OwnedRenderAssets>())
    if (std::none_of(held.begin(), held.end(), [&](const auto& h) { return h.first == e; }))
      held.emplace_back(e, owned.assets);
  auto* dev = world.try_resource_mut<RenderDevice>();
  // An entry goes when its entity is dead or has merely lost the component. Without a renderer
  // there is nothing to free, but the entry is dropped all the same.
  std::erase_if(held, [&](const std::pair<Entity, RenderAssets>& h) {
    if (world.alive(h.first) && world.get<OwnedRenderAssets>(h.first)) return false;
    if (dev && dev->renderer) dev->renderer->remove_assets(h.second);
    return true;
  });
}

// Last, after the frame: the holdings line when one is due.
void report_holdings(Res<RenderDevice> dev, Res<Time> time, ResMut<HoldingsReport> report, Res<Log> log) {
  if (!dev->renderer || report->every_seconds <= 0.0 || time->elapsed_seconds < report->next_at) return;
  // Counted from now, not from the missed due time, so a long pause gives one report and not a
  // burst. With a period of 60, a report made at 61.5 sets the next to 121.5.
  report->next_at = time->elapsed_seconds + report->every_seconds;
  const std::string lines = renderer_holdings_lines(dev->renderer->holdings());
  // The text is logged as two entries, split at the first line break. Without one, npos makes
  // substr return the whole text and the second entry is skipped.
  const std::size_t cut = lines.find('\n');
  const std::string frames = "après " + std::to_string(time->frame) + " images, ";
  log->info(frames + lines.substr(0, cut));
  if (cut != std::string::npos) log->info(frames + lines.substr(cut + 1));
}

}  // namespace

FrameInput scene_frame(World& world) {
  FrameInput frame;
  for (auto [light, gt] : world.query<const DirectionalLight, const GlobalTransform>()) {
    frame.sun = SunView{light, gt.matrix};
    break;
  }
  // Distance ranges are measured from the first active camera in drawing
  // order, for every view and the shadow map alike: a window's camera when
  // there is one, else one that draws into an image (a headset's eye). The
  // frame carries no camera yet, so they are looked up in the world.
  std::optional<glm::vec3> lod_eye;
  // Pairs compare by their first member, then the second: a window camera of order 5, (0, 5),
  // beats an image camera of order 0, (1, 0). On a tie the camera met first stays.
  std::pair<int, int> lod_rank{};  // (0 window, 1 image; order): the least wins
  for (auto [cam, gt, target] : world.query<const Camera3d, const GlobalTransform, Opt<const CameraTarget>>()) {
    const std::pair<int, int> rank{target ? 1 : 0, cam.order};
    if (cam.active && (!lod_eye || rank < lod_rank)) {
      lod_eye = glm::vec3(gt.matrix[3]);
      lod_rank = rank;
    }
  }
  for (auto [entity, mesh, mat, gt, vis, range, no_shadow, no_cull, count, proxy] :
       world.query<Entity, const Mesh3d, const MeshMaterial3d, const GlobalTransform, Opt<const InheritedVisibility>,
                   Opt<const VisibilityRange>, Opt<const NotShadowCaster>, Opt<const NoFrustumCulling>,
                   Opt<const MeshDrawCount>, Opt<const ShadowProxy>>()) {
    if (vis && !vis->visible) continue;
    std::int32_t dither = 0;
    // With no active camera there is no distance to measure, so ranges are ignored and the entity
    // is drawn undithered.
    if (range && lod_eye) {
      auto level = visibility_range_dither(*range, glm::distance(*lod_eye, glm::vec3(gt.matrix[3])));
      if (!level || *level <= -16) continue;
      dither = *level;
    }
    DrawItem item{mesh.handle, mat.handle, gt.matrix};
    item.dither = dither;
    item.casts_shadows = no_shadow == nullptr;
    item.frustum_cull = no_cull == nullptr;
    if (count) item.index_count = count->indices;
    // Generation in the high half, index in the low half, so an entity that reuses an index gets
    // another key. The +1 keeps 0 free to mean no key: generation 0, index 0 gives 1, and
    // generation 2, index 5 gives 0x200000006.
    item.key = ((std::uint64_t{entity.generation} << 32) | entity.index) + 1;
    // Splits the entity in two: a shadow-only copy with the proxy mesh, and the visible item,
    // which stops casting. The copy is taken before casts_shadows is cleared, so it still casts.
    // An entity marked NotShadowCaster gets no copy.
    if (proxy && item.casts_shadows) {
      DrawItem shadow = item;
      shadow.mesh = proxy->mesh;
      if (proxy->material.id != 0) shadow.material = proxy->material;
      shadow.shadow_only = true;
      // The index count belongs to the entity's own mesh and means nothing for the proxy. The key
      // is zeroed too, so that two items never share one.
      shadow.index_count = 0;
      shadow.key = 0;
      item.casts_shadows = false;
      frame.items.push_back(shadow);
    }
    frame.items.push_back(item);
  }
  if (const auto* t = world.try_resource<Time>()) {
    frame.time = t->elapsed();
    frame.delta = t->delta();
  }
  if (const auto* a = world.try_resource<AmbientLight>()) frame.ambient = *a;
  if (const auto* s = world.try_resource<Sky>()) frame.sky = *s;
  if (const auto* c = world.try_resource<ClearColor>()) frame.clear = *c;
  // Gizmos and tasks are pointers into the world, not copies, so the frame must not outlive those
  // resources.
  frame.gizmos = world.try_resource<Gizmos>();
  frame.tasks = world.try_resource<TaskPool>();
  return frame;
}

void render_world(World& world) {
  auto& dev = world.resource_mut<RenderDevice>();
  if (!dev.renderer) return;
  Renderer& r = *dev.renderer;
  auto& win = world.resource_mut<Window>();
  // Compared first, so SDL is only called when a system has changed the title.
  if (dev.window && win.title != SDL_GetWindowTitle(dev.window)) SDL_SetWindowTitle(dev.window, win.title.c_str());
  r.resize(win.width, win.height);

  FrameInput frame = scene_frame(world);
  auto& open = world.resource_mut<GuiFrameOpen>();
  // GetDrawData points into ImGui's own memory and holds until the next NewFrame, so it has to be
  // drawn within this call. When no GUI frame was opened, the frame goes without GUI data.
  if (open.open) {
    ImGui::Render();
    frame.gui = ImGui::GetDrawData();
    if (const auto* zoom = world.try_resource<GuiZoom>(); zoom && frame.gui)
      place_gui_draw_data(*frame.gui, *zoom, glm::vec2(float(win.width), float(win.height)));
    open.open = false;
    world.resource_mut<GuiPointerAreas>() = gui_pointer_areas(world.resource<GuiZoom>());
    if (auto* report = world.try_resource_mut<GuiReport>())
      gui_report_end(*report, world.resource<GuiZoom>(), glm::vec2(float(win.width), float(win.height)),
                     world.try_resource<Log>());
    world.resource_mut<GuiState>().wants_keyboard = ImGui::GetIO().WantCaptureKeyboard;
  }
  for (auto [cam, gt] : world.query<const Camera3d, const GlobalTransform, Without<CameraTarget>>())
    frame.cameras.push_back({cam, gt.matrix});
  auto& gizmos = world.resource_mut<Gizmos>();
  frame.gizmos = &gizmos;
  auto& shots = world.resource_mut<Screenshots>();
  frame.capture = !shots.pending.empty();

  // The result is kept and checked further down, so the image cameras, the gizmo clearing and the
  // renderer's messages are handled even when the window's frame fails.
  auto done = r.render(frame);
  // Cameras with images of their own, after the window's frame.
  for (auto [cam, gt, target] : world.query<const Camera3d, const GlobalTransform, const CameraTarget>()) {
    // A target without an image is left to its owner, as CameraTarget says.
    if (!target.image.id || !cam.active) continue;
    if (auto drawn = r.render_camera_to_image(frame, {cam, gt.matrix}, target.image); !drawn)
      if (const auto* log = world.try_resource<Log>()) log->error("image de caméra non rendue : " + drawn.error());
  }
  // Only now, because `frame` points at these gizmos and the image cameras above draw from the
  // same frame.
  gizmos.clear();
  if (const auto* log = world.try_resource<Log>())
    for (const RenderMessage& m : r.take_messages()) {
      if (m.warning) log->warn(m.text);
      else log->info(m.text);
    }
  if (!done) {
    if (const auto* log = world.try_resource<Log>()) log->error("image non rendue : " + done.error());
    // Every path asked for gets a result, here the error, so a requester is not left waiting. The
    // return below also keeps a failed frame out of FrameLog's count.
    for (auto& p : shots.pending) shots.results.push_back({p, std::unexpected(done.error())});
    shots.pending.clear();
    return;
  }
  if (frame.capture) {
    // The pixels are read back once and written to each pending path.
    RgbaImage im = r.read_pixels();
    for (auto& p : shots.pending) shots.results.push_back({p, write_png(p, im)});
    shots.pending.clear();
  }
  if (auto* frames = world.try_resource_mut<FrameLog>())
    if (auto line = count_frame(*frames, std::chrono::steady_clock::now()))
      if (const auto* log = world.try_resource<Log>()) log->info(*line);
}

// The first frame is always reported. At 16 ms a frame, those at 16 to 96 ms are only counted, and
// the one at 112 ms gives the line with 8.
std::optional<std::string> count_frame(FrameLog& log, std::chrono::steady_clock::time_point now) {
  ++log.drawn;
  if (log.last_line && now - *log.last_line < frame_log_interval) return std::nullopt;
  log.last_line = now;
  return "images dessinées : " + std::to_string(log.drawn);
}

void RenderPlugin::build(App& app) {
  app.insert_resource(Window(window));
  app.init_resource<AmbientLight>();
  app.init_resource<Sky>();
  app.init_resource<ClearColor>();
  app.init_resource<Gizmos>();
  app.init_resource<Screenshots>();
  app.init_resource<GuiState>();
  app.init_resource<GuiMemory>();
  app.init_resource<GuiZoom>();
  app.init_resource<GuiFonts>();
  app.init_resource<GuiFrameOpen>();
  app.init_resource<Time>();
  if (frame_log) app.init_resource<FrameLog>();
  add_gui_pointer_ruling(app);

  RenderDevice dev;
  Window& opened = app.world().resource_mut<Window>();
  if (!window.headless) {
    // Kept because open_sdl_window receives the Window resource itself and may shrink it; the
    // renderer below is made with the resulting size.
    const std::uint32_t asked_width = opened.width, asked_height = opened.height;
    auto w = open_sdl_window(opened);
    if (!w) {
      dev.error = w.error();
    } else {
      dev.window = *w;
      if (opened.width != asked_width || opened.height != asked_height) {
        if (const auto* log = app.world().try_resource<Log>()) {
          log->info("fenêtre de " + std::to_string(opened.width) + "×" + std::to_string(opened.height) +
                    " pour tenir dans l'écran (" + std::to_string(asked_width) + "×" + std::to_string(asked_height) +
                    " demandés)");
        }
      }
    }
  }
  // An empty error means go on. This holds for a headless run as well, where no window was opened
  // and c.window stays null.
  if (dev.error.empty()) {
    RendererConfig c;
    c.width = opened.width;
    c.height = opened.height;
    c.quality = quality;
    c.window = dev.window;
    c.present_mode = window.present_mode;
    c.gui = gui;
    c.vulkan = vulkan;
    auto r = Renderer::create(c);
    if (!r) dev.error = r.error();
    else dev.renderer.emplace(std::move(*r));
  }
  if (dev.renderer && dev.window && gui) ImGui_ImplSDL2_InitForVulkan(dev.window);
  // Read before the move below, which empties `dev`.
  bool windowed = dev.renderer && dev.window;
  app.insert_resource(std::move(dev));

  app.add_systems(Startup, report_render_failure);
  app.add_systems(PostUpdate, gui_begin);
  app.init_resource<OwnedAssetsHeld>();
  app.add_systems(Last, SystemConfig(release_owned_assets).before(render_world));
  app.add_systems(Last, render_world);
  if (holdings_every_seconds > 0.0) {
    // Due at 0, so the first drawn frame already gives a report.
    app.insert_resource(HoldingsReport{holdings_every_seconds, 0.0});
    app.add_systems(Last, SystemConfig(report_holdings).after(render_world));
  }

  // Without a window or renderer the app keeps its own runner, and report_render_failure asks for
  // the exit at Startup.
  if (windowed) {
    // The windowed loop: events in, one frame, until an exit is asked for
    // or the window is closed.
    app.set_runner([](App& a) {
      GuiKeyFeed keys;
      for (;;) {
        for (SDL_Event& held : keys.begin_frame()) {
          if (ImGui::GetCurrentContext()) ImGui_ImplSDL2_ProcessEvent(&held);
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
          // GuiKeyFeed may hold an event back from ImGui, to be replayed by begin_frame in a later
          // turn. The engine's own input gets every event at once, held or not.
          if (ImGui::GetCurrentContext() && keys.pass_now(e)) ImGui_ImplSDL2_ProcessEvent(&e);
          handle_sdl_event(a.world(), e);
        }
        a.update();
        // Checked before the close button, so an exit code asked for by a system wins over the
        // plain success of a closed window.
        if (auto x = a.exit_requested()) return *x;
        if (a.world().resource<Window>().close_requested) return AppExit::success();
      }
    });
  }
}

}  // namespace engine
