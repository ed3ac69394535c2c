/*
 * Draws the minimap window and turns a click on it into a new aim, a queued drop or a toast. Each
 * frame minimap_ui first refreshes the cached picture, then uploads it if its key differs from the
 * texture's, then refreshes the overlay, which needs the cached view. minimap_window paints these
 * and reports a clicked picture pixel, which apply_click converts to course metres and carries
 * out. Caches are written past change detection, and aim, actions and toasts are written back only
 * when they differ.
 */
#include "quorvane/minimap/ui.hpp"

#include <algorithm>
#include <variant>

#include "quorvane/ui/layout.hpp"
#include "quorvane/ui/toasts.hpp"

namespace quorvane::minimap {
namespace {

// Uploads the cached picture when the texture was made for another key.
void refresh_texture(const MinimapCache& cache, engine::RenderDevice* device, MinimapTexture& texture) {
  // Both keys are optional, so a texture that has never been uploaded has no key and differs from
  // a cached picture.
  if (!cache.key || texture.key == cache.key) return;
  if (!device || !device->renderer) return;
  engine::Renderer& r = *device->renderer;
  r.free_gui_texture(texture.texture);
  // The key stays empty until the upload succeeds, so a failed one is not mistaken for the current
  // picture.
  texture.key.reset();
  auto made = r.gui_texture_from_rgba(picture_width, picture_height, cache.rgba);
  if (!made) return;  // the plain frame stands in; tried again next frame
  texture.texture = *made;
  texture.key = cache.key;
}

}  // namespace

ImU32 shape_colour(const Rgba8& c) {
  // The shape colours are premultiplied; the draw list blends straight alpha.
  if (c[3] == 0) return IM_COL32(0, 0, 0, 0);
  // Divides by alpha with rounding; alpha is not zero here. A channel of 100 at alpha 128 gives
  // (25500 + 64) / 128 = 199. A channel above its alpha would exceed 255, so it is capped.
  auto straight = [&](std::uint8_t v) {
    const unsigned s = (static_cast<unsigned>(v) * 255u + c[3] / 2u) / c[3];
    return s > 255u ? 255u : s;
  };
  return IM_COL32(straight(c[0]), straight(c[1]), straight(c[2]), c[3]);
}

float minimap_scale(float bottom, float extra, float top) {
  // Keeps 10 points free above the bottom edge. With bottom 500, top 84 and extra 150, the room is
  // 256 points and the factor 256 / 330, about 0.78.
  const float room = bottom - top - 10.0f - extra;
  const float s = room / static_cast<float>(picture_height);
  // Written as a negation so that a NaN also gives full size. The picture is never enlarged, and
  // at the 0.3 floor the window may reach past the bottom.
  if (!(s < 1.0f)) return 1.0f;
  return std::max(s, 0.3f);
}

std::optional<std::array<double, 2>> minimap_window(ImTextureID texture, std::span<const Shape> shapes,
                                                    std::span<const std::string> lines, float bottom) {
  const ImGuiIO& io = ImGui::GetIO();
  const ImGuiStyle& style = ImGui::GetStyle();
  // Zero, a negative value or NaN falls back to the screen's bottom edge.
  if (!(bottom > 0.0f)) bottom = io.DisplaySize.y;
  // Its lines, margins and title bar.
  const float extra = static_cast<float>(lines.size()) * ImGui::GetTextLineHeightWithSpacing() +
                      2.0f * style.WindowPadding.y + style.ItemSpacing.y + ImGui::GetFrameHeight();
  float top = 84.0f;
  if (const auto lm = ui::shown_window(ui::lm_window)) top = std::max(top, lm->y1 + ui::window_gap);
  const float k = minimap_scale(bottom, extra, top);
  // The pivot (1, 0) pins the top-right corner, so the window grows leftward and down as its
  // content changes.
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 10.0f, top), ImGuiCond_Always, ImVec2(1.0f, 0.0f));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing;
  std::optional<std::array<double, 2>> clicked;
  if (ImGui::Begin("Carte", nullptr, flags)) {
    const ImVec2 size(k * static_cast<float>(picture_width), k * static_cast<float>(picture_height));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* list = ImGui::GetWindowDrawList();
    if (texture) {
      list->AddImage(texture, origin, ImVec2(origin.x + size.x, origin.y + size.y));
    } else {
      list->AddRectFilled(origin, ImVec2(origin.x + size.x, origin.y + size.y), IM_COL32(30, 40, 30, 255));
    }
    // Draw-list calls don't move the layout cursor. This button reserves the picture's area, so
    // the lines land below it, and it also receives the click.
    const bool pressed = ImGui::InvisibleButton("picture", size);
    list->PushClipRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), true);
    for (const Shape& s : shapes) {
      // Positions and radii shrink with the picture, while line widths and ring strokes stay in
      // screen points so that they remain visible.
      const ImVec2 a(origin.x + k * s.a[0], origin.y + k * s.a[1]);
      const ImU32 col = shape_colour(s.colour);
      switch (s.kind) {
        case ShapeKind::Line:
          list->AddLine(a, ImVec2(origin.x + k * s.b[0], origin.y + k * s.b[1]), col, s.size);
          break;
        case ShapeKind::Ring:
          list->AddCircle(a, k * s.size, col, 0, s.stroke);
          break;
        case ShapeKind::Disc:
          list->AddCircleFilled(a, k * s.size, col);
          break;
      }
    }
    list->PopClipRect();
    if (pressed && ImGui::IsMousePosValid()) {
      // The button fires on release, so the place of the press is used and a slight drag doesn't
      // shift the target. With k = 0.5 and the origin at (1000, 100), a press at (1050, 200) is
      // picture pixel (100, 200).
      const ImVec2 m = ImGui::GetIO().MouseClickedPos[0];
      clicked = std::array<double, 2>{static_cast<double>((m.x - origin.x) / k), static_cast<double>((m.y - origin.y) / k)};
    }
    for (const std::string& line : lines) ui::sized_text(line, 0.0f);
  }
  // ImGui requires End after Begin even when Begin returned false, for example for a collapsed
  // window.
  ImGui::End();
  return clicked;
}

// Returns true once click_allowed has passed, whichever result follows: a refused drop counts too,
// since its toast must be written back by the caller.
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
                engine::OptResMut<engine::RenderDevice> device, engine::ResMut<MinimapTexture> texture,
                engine::OptRes<ui::HudLayout> layout, engine::OptRes<UiFlags> flags) {
  if (mode->value != 0 || !course) return;
  // The scorecard (open, or at the end of the round) has the screen's middle.
  if ((flags && flags->scorecard) || round->over) return;
  if (ImGui::GetCurrentContext() == nullptr) return;  // no primary GUI context this frame

  // Bypassing change detection keeps this upkeep from marking the cache as changed for other
  // systems.
  refresh_cache(cache.bypass_change_detection(), *course, *round);
  refresh_texture(cache.read(), device ? &device.bypass_change_detection() : nullptr,
                  texture.bypass_change_detection());
  if (!cache.read().view) return;
  const MapView view = *cache.read().view;

  refresh_overlay(cache.bypass_change_detection(), *course, *round, aim.read(), *settings);
  const MinimapCache& drawn = cache.read();
  const auto clicked = minimap_window(static_cast<ImTextureID>(texture.read().texture.id), drawn.shapes, drawn.lines,
                                      layout ? layout->panel_top : 0.0f);
  // Without the club table or Oc the map is still drawn, but clicks on it do nothing.
  if (!clicked || !clubs || !oc) return;

  const bool shift = keys && (keys->pressed(engine::KeyCode::ShiftLeft) || keys->pressed(engine::KeyCode::ShiftRight));
  // apply_click works on copies, because taking the resources mutably would mark them as changed
  // even when the click leaves them alone. Oc is the exception and is passed directly.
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

void MinimapPlugin::build(engine::App& app) const {
  // minimap_ui takes these two resources as required, unlike its optional ones, so they must exist
  // before it runs.
  app.init_resource<MinimapTexture>();
  app.init_resource<MinimapCache>();
  // After the HUD: it keeps below the launch-monitor status and above the shot panel drawn there.
  app.add_systems(engine::GuiPass, make_hud_shown_condition(make_in_game_condition(
                                       engine::SystemConfig(minimap_ui).after(ui::hud_ui))));
}

}  // namespace quorvane::minimap
