// The menus' resources and their update systems: navigation input and the
// backdrop's flyover every menu frame, and the hooks run on entering and
// leaving the menu. The menu system itself (`menu_ui`) is registered by the
// application in the GUI pass.
#pragma once

#include "engine/ecs.hpp"

namespace quorvane::menu {

struct MenuPlugin {
  void build(engine::App& app) const;
};

}  // namespace quorvane::menu
