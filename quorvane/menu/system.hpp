// The menu system: one immediate-mode system, `menu_ui`, draws the whole
// menu every frame of the `Menu` state (the background over the flyover,
// the current page with its entry animation, the toasts and the quit
// dialog), collects what the pages ask for in the frame's `MenuRequest` and
// applies it once the page is drawn: page change, then exit, then start.
// `on_enter_menu` chooses the page shown when the application comes back.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "quorvane/generate/generate.hpp"
#include "quorvane/history/load.hpp"
#include "quorvane/menu/backdrop.hpp"
#include "quorvane/menu/library.hpp"
#include "quorvane/menu/nav.hpp"
#include "quorvane/menu/state.hpp"
#include "quorvane/menu/theme.hpp"
#include "quorvane/menu/widgets.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/config.hpp"
#include "quorvane/shell/app_state.hpp"
#include "quorvane/shell/start.hpp"

namespace quorvane::inline play {
struct Oc;
}

namespace quorvane::menu {

// Resource: what the menus show of the online session, kept up to date by
// the application from the session itself (the online module sits above the
// menus).
struct OnlineStatus {
  bool connected = false;               // to a relay
  std::optional<std::string> room;      // the room joined
  std::size_t participants = 0;         // members of that room
  bool hosting = false;                 // this player hosts the room
};

// The grouped parameter of the menu's page functions: every resource the
// menus read or write. `world` gives the pages of higher modules (practice,
// online) the resources of their own.
struct MenuParams {
  engine::World& world;
  MenuState& state;
  Settings& settings;
  Profiles& profiles;
  CourseRoots& roots;
  engine::NextState<AppState>& next;
  PendingStart& pending;
  History& history;
  generate::GenState& gen;
  const Oc* oc;  // none before the start-up made it
  Toasts& toasts;
  library::Library& lib;
  const OnlineStatus& online;
  GhostChoice& ghost;
  Backdrop& backdrop;
  MenuNav& nav;
  const ConfigAccess& access;
  engine::RenderDevice* device;  // none without a renderer

  // Writes the configuration file (settings and profiles); a failure keeps
  // the previous file and shows a toast. True when saved.
  bool save() const;
  // The same, keeping `folder` among the added course folders of the file.
  bool save_with_folder(const std::string& folder) const;
  // Asks the application to end.
  void exit() const;
  // The selected library entry, when `settings.course` names one.
  const library::CourseEntry* selected_entry() const;
  // Its index, when it names one.
  std::optional<std::size_t> selected_index() const;
  // The preview texture of a folder (asked for on a worker when missing).
  std::optional<library::PreviewTexture> preview(const std::filesystem::path& folder, library::PreviewSize size);
};

// The content of a page card drawn by a module above the menus (the
// practice and online pages) or by a later page; the frame draws the card
// only when its content is registered.
using CardContent = std::function<void(MenuParams&, MenuRequest&)>;
// Resource: the card contents of the page frames.
struct PageContents {
  CardContent practice_body;    // "practice_body"
  // The practice page's chosen mode, kept by the practice module; the page's
  // rail is drawn only when it is registered.
  std::function<std::uint8_t&(engine::World&)> practice_mode;
  CardContent online_main;      // "online_tab"
  CardContent online_side;      // "online_side"
  CardContent history;          // "history"
  CardContent add_course_gen;   // "gen"
  CardContent add_course_folders;  // "folders"
  CardContent settings_tab;     // "settings_<tab>"
};

// "Réglages non enregistrés : …", the toast of a failed save.
std::string save_failed_toast(std::string_view error);

// The menu system (GUI pass, in the `Menu` state).
void menu_ui(engine::World& world);

// On entering `Menu`: closes the quit dialog and shows `Online` while a
// room is open, else `Home`.
void on_enter_menu(engine::ResMut<MenuState> state, engine::Res<OnlineStatus> online);

// Applies a frame's request (step 12 of the menu frame).
void apply_request(MenuParams& p, MenuRequest& request);

// Library upkeep of a menu frame before any page draws: rescan when asked,
// repair the selection, take the finished previews, clamp the tee.
void library_upkeep(MenuParams& p);

}  // namespace quorvane::menu
