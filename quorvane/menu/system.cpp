/*
 * Runs one frame of the menu: it gathers the world's resources into `MenuParams`, updates the
 * library, filters the keys, then paints the background, the page, the toasts and the quit dialog.
 * Pages do not switch page or start a round themselves; they fill a `MenuRequest`, which
 * `apply_request` carries out once everything is drawn. Settings, selection and menu state are
 * shared by reference, so an edit made by the page is already in place when the request is
 * applied.
 */
#include "quorvane/menu/system.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "engine/app.hpp"
#include "engine/gfx/render.hpp"
#include "engine/log.hpp"
#include "quorvane/menu/home.hpp"
#include "quorvane/menu/pages.hpp"
#include "quorvane/menu/wizard.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/ui/toasts.hpp"

namespace quorvane::menu {

namespace {

// Background of the menu (step 5 of the frame).
void paint_background(MenuParams& p, ImDrawList* list, ImVec2 screen) {
  const ImVec2 origin(0, 0);
  std::optional<library::PreviewTexture> texture;
  if (const library::CourseEntry* entry = p.selected_entry()) {
    texture = p.preview(entry->copies.front().folder, library::PreviewSize::Backdrop);
  }
  const theme::Color base{8, 13, 12, 255};
  // Dereferences `texture` without a test, so call it only where a texture is known to be present.
  auto cover = [&](float factor) {
    const theme::Color tint = theme::fade_color({150, 160, 155, 255}, factor);
    theme::paint_cover(list, origin, screen, reinterpret_cast<ImTextureID>(texture->id),
                       static_cast<float>(texture->width), static_cast<float>(texture->height), 0, tint);
  };
  if (p.backdrop.active) {
    const float f = p.backdrop.fade;
    // At a fade of 0 nothing is painted here, which leaves whatever was drawn earlier visible
    // under the veil.
    if (f > 0.0f) {
      if (!texture || !p.backdrop.reveal) {
        const auto a = static_cast<std::uint8_t>(std::clamp(255.0f * f, 0.0f, 255.0f));
        list->AddRectFilled(origin, screen, theme::pm(theme::black_alpha(a)));
      } else {
        cover(std::min(f, 1.0f));
      }
    }
  } else if (texture) {
    // The opaque base goes down first so that nothing drawn earlier shows through the picture.
    list->AddRectFilled(origin, screen, theme::pm(base));
    cover(1.0f);
  } else {
    list->AddRectFilled(origin, screen, theme::pm(base));
    theme::gradient_rect(list, origin, screen, {10, 30, 22, 255}, base, false);
  }
  const auto [a, b] = veil_alphas(p.state.screen);
  // The veil runs from alpha A to B over the left 55% and stays at B beyond it, so both parts meet
  // without a visible edge.
  const float x55 = 0.55f * screen.x;
  theme::gradient_rect(list, origin, ImVec2(x55, screen.y), theme::black_alpha(a), theme::black_alpha(b), true);
  list->AddRectFilled(ImVec2(x55, 0), screen, theme::pm(theme::black_alpha(b)));
  theme::gradient_rect(list, origin, ImVec2(screen.x, 170), theme::black_alpha(150), theme::black_alpha(0), false);
  theme::gradient_rect(list, ImVec2(0, screen.y - 200), screen, theme::black_alpha(0), theme::black_alpha(190),
                       false);
}

constexpr ImGuiWindowFlags bare_window = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav;

}  // namespace

// ---- MenuParams ----

std::string save_failed_toast(std::string_view error) {
  return "Réglages non enregistrés : " + std::string(error);
}

bool MenuParams::save() const {
  auto saved = save_config(settings, profiles.list, access, world.try_resource<engine::Log>());
  if (saved) return true;
  // The previous file stays as it was; the player must know the change is
  // not kept.
  push_toast_owned(toasts, save_failed_toast(saved.error()));
  return false;
}

bool MenuParams::save_with_folder(const std::string& folder) const {
  auto saved = save_config_with_folder(settings, profiles.list, folder, access, world.try_resource<engine::Log>());
  if (saved) return true;
  push_toast_owned(toasts, save_failed_toast(saved.error()));
  return false;
}

void MenuParams::exit() const { world.resource_mut<engine::Messages<engine::AppExit>>().write(engine::AppExit::success()); }

std::optional<std::size_t> MenuParams::selected_index() const {
  if (settings.course && *settings.course < lib.entries.size()) return static_cast<std::size_t>(*settings.course);
  return std::nullopt;
}

// The pointer leads into `lib.entries`, so do not keep it across a library scan.
const library::CourseEntry* MenuParams::selected_entry() const {
  const auto i = selected_index();
  return i ? &lib.entries[*i] : nullptr;
}

std::optional<library::PreviewTexture> MenuParams::preview(const std::filesystem::path& folder,
                                                           library::PreviewSize size) {
  return library::preview_texture(lib, world.resource<engine::TaskPool>(), folder, size);
}

// ---- frame ----

void library_upkeep(MenuParams& p) {
  // The flag is cleared as it is read, so one request causes one scan.
  if (p.gen.rescan) {
    p.gen.rescan = false;
    p.lib.scanned = false;
  }
  if (!p.lib.scanned) {
    library::scan_library(p.lib, p.roots.folders);
    // A new scan can shorten the list, so the selection is checked before anything below uses it.
    repair_selection(p.settings, p.lib.entries.size());
  }
  // Null when there is no render device or it has no renderer; the callback below handles both
  // cases.
  engine::Renderer* renderer = p.device && p.device->renderer ? &*p.device->renderer : nullptr;
  library::receive_previews(p.lib, [renderer](const std::string&, const course::RgbaImage& picture)
                                       -> std::optional<library::PreviewTexture> {
    // Without a renderer the preview keeps its size but gets the id 0, whereas a failed upload
    // answers with no texture at all.
    if (!renderer) return library::PreviewTexture{0, picture.width, picture.height};
    auto tex = renderer->gui_texture_from_rgba(picture.width, picture.height, picture.pixels);
    if (!tex) return std::nullopt;
    return library::PreviewTexture{reinterpret_cast<std::uint64_t>(tex->id), picture.width, picture.height};
  });
  if (p.settings.course) {
    const auto i = static_cast<std::size_t>(*p.settings.course);
    // An index outside the list counts as zero tees, which brings the rank to 0.
    clamp_tee_rank(p.settings, i < p.lib.entries.size() ? p.lib.entries[i].tees.size() : 0);
  }
}

void apply_request(MenuParams& p, MenuRequest& request) {
  if (request.go_to) apply_goto(p.state, *request.go_to);
  if (request.exit) p.exit();
  if (request.start) {
    // The result is not checked: when the save fails the player gets a toast and the round starts
    // all the same.
    p.save();
    p.pending = std::move(*request.start);
    // If a page filled both starts, this one wins and the online start is dropped.
    p.next.set(AppState::Playing);
  } else if (request.online_start) {
    p.pending = std::move(*request.online_start);
    p.next.set(AppState::Playing);
  }
}

void menu_ui(engine::World& world) {
  if (!ImGui::GetCurrentContext()) return;
  auto& theme_state = world.resource_mut<theme::ThemeState>();
  // A false result skips the whole frame, before any window or style is pushed.
  if (!theme::apply_theme(theme_state, world.try_resource_mut<engine::GuiFonts>(),
                          world.try_resource_mut<engine::GuiZoom>(), ui::ThemeKind::Menu)) {
    return;
  }
  MenuParams p{world,
               world.resource_mut<MenuState>(),
               world.resource_mut<Settings>(),
               world.resource_mut<Profiles>(),
               world.resource_mut<CourseRoots>(),
               world.resource_mut<engine::NextState<AppState>>(),
               world.resource_mut<PendingStart>(),
               world.resource_mut<History>(),
               world.resource_mut<generate::GenState>(),
               world.try_resource<Oc>(),
               world.resource_mut<Toasts>(),
               world.resource_mut<library::Library>(),
               world.resource<OnlineStatus>(),
               world.resource_mut<GhostChoice>(),
               world.resource_mut<Backdrop>(),
               world.resource_mut<MenuNav>(),
               world.resource<ConfigAccess>(),
               world.try_resource_mut<engine::RenderDevice>()};
  library_upkeep(p);

  const double t = ImGui::GetTime();
  // Comes before `page_progress`, so a page just entered starts at 0 rather than being measured
  // from NaN.
  stamp_entry(p.state, t);

  // A text field being edited owns the keys: Escape leaves it first. The
  // Enter that validates a field may reach the page a frame after the field
  // let the keyboard go: it only validates the field.
  const bool editing = ImGui::GetIO().WantTextInput;
  if (editing) {
    if (p.nav.back) ImGui::ClearActiveID();
    // Clearing the flags comes after the Escape test, which still needs `back`; from here on the
    // page sees no keys.
    p.nav.clear_flags();
  } else if (p.state.text_input_before) {
    p.nav.confirm = false;
  }
  // Written after the test above, so the next frame reads what this frame saw.
  p.state.text_input_before = editing;

  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  ImGui::PushFont(theme::proportional_family());
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(screen);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin("menu_root", nullptr, bare_window | ImGuiWindowFlags_NoBringToFrontOnFocus);
  // The padding and border values are read by `Begin`; popping them straight after keeps them out
  // of the content.
  ImGui::PopStyleVar(2);
  paint_background(p, ImGui::GetWindowDrawList(), screen);

  // Page transition: slides up 18 px and fades in.
  const float progress = page_progress(p.state, t);
  const float dy = (1.0f - progress) * page_slide_px;
  // The rectangle moves as a whole and keeps its size: at progress 0 it sits 18 px low, at 0.875
  // only 2.25 px.
  const Rect page{0, dy, screen.x, screen.y + dy};

  // Copied before the page runs because the page may open the dialog itself. The dialog then waits
  // for the next frame, when the arrow keys are already withheld from the page.
  const bool quit_was_open = p.state.quit_open;
  if (quit_was_open) p.nav.clear_directions();

  MenuRequest request;
  // The name includes the sub-page, so each wizard step and settings tab has its own child window
  // and scroll position.
  const std::string page_id = "screen" + screen_debug_text(p.state.screen, p.state.sub_page);
  ImGui::SetCursorScreenPos(page.min());
  // Never quite 0: a fully transparent window skips its items, and the page's
  // keys would be lost on its first frame.
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, std::max(progress, 0.01f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  if (ImGui::BeginChild(page_id.c_str(), ImVec2(page.width(), page.height()), false,
                        bare_window | ImGuiWindowFlags_NoScrollbar)) {
    // Popped in both branches: inside, so that the page's own child windows do not inherit the
    // zero padding, and outside, to balance the stack.
    ImGui::PopStyleVar();
    switch (p.state.screen) {
      case MenuScreen::Home: home_page(p, page, request); break;
      case MenuScreen::Setup: setup_screen(p, page, p.state.sub_page, request); break;
      default: page_frame(p, page, request); break;
    }
  } else {
    ImGui::PopStyleVar();
  }
  // ImGui requires `EndChild` even when `BeginChild` returned false.
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::End();

  ui::toasts_window(p.toasts.list, ui::menu_toasts_anchor());
  // Drawn after the page, so what the dialog writes into the request replaces the page's answer.
  if (quit_was_open) quit_dialog(p, request);
  ImGui::PopFont();

  // Applied last, so the frame finishes on the page it started with and the new one first appears
  // in the next frame.
  apply_request(p, request);
}

void on_enter_menu(engine::ResMut<MenuState> state, engine::Res<OnlineStatus> online) {
  // An open online room brings the player back to the online page instead of home.
  enter_menu(*state, online->room.has_value());
}

}  // namespace quorvane::menu
