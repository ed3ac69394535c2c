#include "quorvane/minimap/ui.hpp"

#include <variant>

#include "quorvane/ui/draw.hpp"

namespace quorvane::minimap {
namespace {

// Uploads the cached picture when the texture was made for another key.
void refresh_texture(const MinimapCache& cache, engine::RenderDevice* device, MinimapTexture& texture) {
  if (!cache.key || texture.key == cache.key) return;
  if (!device || !device->renderer) return;
  engine::Renderer& r = *device->renderer;
  r.free_gui_texture(texture.texture);
  texture.key.reset();
  auto made = r.gui_texture_from_rgba(picture_width, picture_height, cache.rgba);
  if (!made) return;  // the plain frame stands in; tried again next frame
  texture.texture = *made;
  texture.key = cache.key;
}

}  // namespace

bool apply_click(const MapView& view, std::array<double, 2> pixel, bool shift, const Course& course,
                 const RoundRes& round, const ShotState& shot, const PlayOnline* online, const ClubTable& clubs,
                 Aim& aim, Oc& oc, ActionQueue& actions, Toasts& toasts) {
  if (!click_allowed(shot, round, online)) return false;
  const std::array<double, 2> p = to_course(view, pixel[0], pixel[1]);
  const ClickResult result = click_result(course, p[0], p[1], shift);
  if (const auto* at = std::get_if<AimAt>(&result)) {
    aim_and_club(round, clubs.rows, aim, oc, at->point);
  } else if (const auto* drop = std::get_if<action::Drop>(&result)) {
    actions.list.push_back(*drop);
  } else if (const auto* refused = std::get_if<Refused>(&result)) {
    push_toast(toasts, refused->toast);
  }
  return true;
}

void minimap_ui(engine::Res<Mode> mode, engine::OptRes<Course> course, engine::Res<RoundRes> round,
                engine::ResMut<Aim> aim, engine::Res<Settings> settings, engine::Res<ShotState> shot,
                engine::OptRes<PlayOnline> online, engine::OptRes<engine::ButtonInput<engine::KeyCode>> keys,
                engine::OptRes<ClubTable> clubs, engine::OptResMut<Oc> oc, engine::ResMut<ActionQueue> actions,
                engine::ResMut<Toasts> toasts, engine::ResMut<MinimapCache> cache,
                engine::OptResMut<engine::RenderDevice> device, engine::ResMut<MinimapTexture> texture) {
  if (mode->value != 0 || !course) return;
  if (ImGui::GetCurrentContext() == nullptr) return;  // no primary GUI context this frame

  refresh_cache(cache.bypass_change_detection(), *course, *round);
  refresh_texture(cache.read(), device ? &device.bypass_change_detection() : nullptr,
                  texture.bypass_change_detection());
  if (!cache.read().view) return;
  const MapView view = *cache.read().view;

  const std::vector<Shape> shapes = overlay(*course, *round, aim.read(), view);
  const std::vector<std::string> lines = info_lines(*course, *round, aim.read(), *settings);
  const auto clicked = ui::minimap_window(static_cast<ImTextureID>(texture.read().texture.id), shapes, lines);
  if (!clicked || !clubs || !oc) return;

  const bool shift = keys && (keys->pressed(engine::KeyCode::ShiftLeft) || keys->pressed(engine::KeyCode::ShiftRight));
  Aim new_aim = aim.read();
  ActionQueue new_actions = actions.read();
  Toasts new_toasts = toasts.read();
  if (!apply_click(view, *clicked, shift, *course, *round, *shot, online ? &*online : nullptr, *clubs, new_aim, *oc,
                   new_actions, new_toasts)) {
    return;
  }
  if (!(new_aim == aim.read())) *aim = new_aim;
  if (!(new_actions == actions.read())) *actions = std::move(new_actions);
  if (!(new_toasts == toasts.read())) *toasts = std::move(new_toasts);
}

}  // namespace quorvane::minimap
