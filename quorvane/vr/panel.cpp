/*
 * Draws the panel's GUI into an image through its own ImGui context and shows that image on a quad
 * in the scene. `spawn_panel` creates the canvas, mesh and material, `place_panel` cycles the mode
 * and moves the quad by the rig's calibration, and `render_panel` runs the panel's schedule and
 * hands the draw data to the renderer. `PanelMode` links them: it sets the quad's visibility and
 * selects the content. `panel_ui` draws in whichever ImGui context is current, so it has to run
 * inside the scope `render_panel` opens.
 */
#include "quorvane/vr/panel.hpp"

#include <imgui.h>

#include <cmath>

#include "engine/app.hpp"
#include "engine/gfx/gui.hpp"
#include "engine/gfx/gui_fonts.hpp"
#include "engine/gfx/mesh.hpp"
#include "engine/time.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/ui/fonts.hpp"
#include "quorvane/vr/rig.hpp"

namespace quorvane::vr {

namespace {

const std::uint32_t k_panel_frag[] = {
#include "shaders/vr_panel.frag.inc"
};

constexpr const char* bold_font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float panel_font_pixels = 30.0f;

// The panel's plane, its front facing local +z, the image upright.
engine::Mesh panel_mesh() {
  engine::Mesh m = engine::mesh_plane(panel_half_size.x * 2.0f, panel_half_size.y * 2.0f);
  // This is a quarter turn about x, taking the plane's +y normal to +z. The corner (0.9, 0, 0.55)
  // becomes (0.9, -0.55, 0), the lower right. Being a rotation and not a mirror, it keeps the
  // triangles' winding.
  for (auto& p : m.positions) p = glm::vec3(p.x, -p.z, p.y);
  for (auto& n : m.normals) n = glm::vec3(0.0f, 0.0f, 1.0f);
  return m;
}

// White with the panel's image, unlit, both sides, no fog, blended, no
// shadows; drawn as the image holds it, whatever the camera's exposure.
engine::Material panel_material(engine::ImageHandle image) {
  engine::StandardMaterial m;
  m.base_color = glm::vec4(1.0f);
  m.base_color_texture = engine::Texture{image, {}};
  m.unlit = true;
  m.double_sided = true;
  m.fog_enabled = false;
  m.alpha_mode = engine::AlphaMode::Blend;
  m.casts_shadows = false;
  m.receives_shadows = false;
  engine::MaterialExtension shown_as_drawn;
  shown_as_drawn.fragment_spirv = k_panel_frag;
  return engine::Material{m, std::move(shown_as_drawn)};
}

// Regular and bold text for the panel's own context; the toolkit's font
// stays when the system fonts are missing.
void install_panel_fonts(engine::Renderer& renderer, const engine::GuiCanvas& canvas) {
  std::vector<engine::GuiFontSource> sources;
  for (const char* path : {ui::system_font_path, bold_font_path}) {
    if (auto bytes = engine::read_font_file(path))
      sources.push_back({path, std::move(*bytes), panel_font_pixels, false, {}});
  }
  if (sources.empty()) return;
  {
    engine::GuiContextScope scope(canvas.context);
    (void)engine::install_gui_fonts(*ImGui::GetIO().Fonts, sources);
  }
  (void)renderer.rebuild_gui_fonts(canvas.context);
}

}  // namespace

engine::ScheduleLabel vr_panel_pass() { return engine::custom_schedule<VrPanelPass>(); }

std::optional<PanelPose> panel_pose(const Rig& rig) {
  if (!rig.calib) return std::nullopt;
  const engine::Transform& t = rig.transform;
  PanelPose p;
  // The calibrated spot is a floor point in play space: its y is used as z, with height 0. Scale,
  // rotation and translation of the rig then take it into the scene.
  p.ball = t.translation + t.rotation * (t.scale * glm::vec3(rig.calib->ball.x, 0.0f, rig.calib->ball.y));
  // A direction takes the rotations only, so the rig's scale and position do not change its
  // length.
  p.forward = t.rotation * (yaw_rotation(rig.calib->yaw) * glm::vec3(0.0f, 0.0f, -1.0f));
  return p;
}

engine::Transform panel_transform(const PanelPose& pose) {
  glm::vec3 side = glm::cross(pose.forward, glm::vec3(0.0f, 1.0f, 0.0f));
  float len = glm::length(side);
  // A forward that points straight up or down has no sideways direction, and dividing by its zero
  // length would give NaN, so world +x stands in.
  side = len > 0.0f && std::isfinite(len) ? side / len * 1.6f : glm::vec3(1.6f, 0.0f, 0.0f);
  // With the ball at the origin and forward (0, 0, -1), the side is (1.6, 0, 0) and the centre
  // (1.6, 1.5, -2.2).
  glm::vec3 centre = pose.ball + 2.2f * pose.forward + side + glm::vec3(0.0f, 1.5f, 0.0f);
  // The transform looks from the eye point through the centre and onward, which leaves local +z,
  // the mesh's front, turned back to the player.
  glm::vec3 away = centre - (pose.ball + glm::vec3(0.0f, 1.55f, 0.0f));
  return engine::Transform::looking_at(centre, centre + away);
}

namespace panel {

void spawn_panel(engine::World& world) {
  // One existing quad is enough to stop, which makes repeated calls harmless to the scene.
  for (engine::Entity e : world.query<engine::Entity, engine::With<PanelQuad>>()) {
    (void)e;
    return;
  }
  auto* device = world.try_resource_mut<engine::RenderDevice>();
  // Returning without spawning anything lets a later call try again once the renderer and the GUI
  // context exist.
  if (!device || !device->renderer || !ImGui::GetCurrentContext()) return;
  engine::Renderer& r = *device->renderer;
  auto canvas = r.add_gui_canvas(panel_width, panel_height);
  if (!canvas) return;
  install_panel_fonts(r, *canvas);
  auto material = r.add_material(panel_material(canvas->image));
  if (!material) return;
  engine::MeshHandle mesh = r.add_mesh(panel_mesh());
  // Both entities are spawned after the canvas and the material have succeeded, so a quad in the
  // scene implies that a `PanelCam` was made for it.
  world.spawn(PanelCam{*canvas});
  world.spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d{*material}, engine::Transform::from_translation(panel_start),
              engine::Visibility::Inherited, PanelQuad{});
}

void place_panel(engine::Res<VrInput> input, engine::Res<Rig> rig, engine::ResMut<PanelMode> mode,
                 engine::Query<engine::Transform, engine::Visibility, engine::With<PanelQuad>> quads) {
  // The mode is advanced before the visibility is worked out, so the quad appears or hides in the
  // same frame as the press.
  if (input->panel) *mode = next_panel_mode(mode.read());
  engine::Visibility want =
      mode.read() == PanelMode::Hidden ? engine::Visibility::Hidden : engine::Visibility::Inherited;
  auto pose = panel_pose(*rig);
  for (auto [t, vis] : quads) {
    if (vis.read() != want) *vis = want;
    // Without a calibration the quad stays where it is, at first `panel_start`, but its visibility
    // has still been updated.
    if (!pose) continue;
    engine::Transform next = panel_transform(*pose);
    if (t.read() != next) *t = next;
  }
}

void draw_panel(engine::World& world) { render_panel(world, false); }

void render_panel(engine::World& world, bool capture) {
  const PanelCam* cam = nullptr;
  for (const PanelCam& c : world.query<const PanelCam>()) cam = &c;
  auto* device = world.try_resource_mut<engine::RenderDevice>();
  if (!cam || !device || !device->renderer) return;
  // The canvas is copied out so that nothing below reads through a pointer into component storage
  // after the schedule has run systems.
  engine::GuiCanvas canvas = cam->canvas;
  float dt = 1.0f / 60.0f;
  if (const auto* time = world.try_resource<engine::Time>()) dt = time->delta();
  // Declared outside the scope because the renderer needs it after the previous context is
  // restored. ImGui keeps the draw data valid until that context's next frame begins.
  ImDrawData* data = nullptr;
  {
    engine::GuiContextScope scope(canvas.context);
    // The whole image, two pixels per GUI point.
    engine::gui_new_frame_headless(glm::vec2(canvas.width, canvas.height), dt, nullptr, false, panel_gui_scale);
    if (const auto* schedules = world.try_resource<engine::Schedules>()) schedules->run(vr_panel_pass());
    ImGui::Render();
    data = ImGui::GetDrawData();
  }
  (void)device->renderer->draw_gui_canvas(canvas, data, panel_clear_srgb, capture);
}

void panel_ui(engine::Res<PanelMode> mode, engine::Res<ShotState> shot, engine::Res<Settings> settings,
              engine::Res<VrMode> vr_mode, engine::OptRes<RoundRes> round, engine::OptRes<Aim> aim,
              engine::OptRes<Oc> oc, engine::OptRes<Mode> play_mode) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14.0f, 14.0f));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("vr_panel", nullptr, flags)) {
    // Optional resources become null pointers, and the view borrows them all for this call alone.
    // A null `round` leads to the welcome text.
    PanelView view;
    view.vr_mode = *vr_mode;
    view.mode = play_mode ? &*play_mode : nullptr;
    view.settings = &*settings;
    view.aim = aim ? &*aim : nullptr;
    view.oc = oc ? &*oc : nullptr;
    view.panel = *mode;
    view.shot = &*shot;
    view.round = round ? &*round : nullptr;
    vr_panel_content(view);
  }
  // ImGui requires `End` after `Begin` even when `Begin` returned false, so it stays outside the
  // condition.
  ImGui::End();
  ImGui::PopStyleVar();
}

}  // namespace panel
}  // namespace quorvane::vr
