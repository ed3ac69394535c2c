// The online systems as one plugin: the session resource and the shot
// pipeline's view of it, the systems that poll the relay, take up a start
// from the host while in the menu and draw the in-round overlay, and the
// online page's two cards on the menu. The round's own system
// (`net_process`) sits in the application's in-round chain.
#pragma once

#include "engine/ecs.hpp"
#include "quorvane/menu/system.hpp"

namespace quorvane::online {

struct OnlinePlugin {
  void build(engine::App& app) const;
};

// The online page's cards: the page itself (its launch becomes the menu's
// start request, made without saving) and the game card beside it (which
// opens the host's set-up).
void online_main_card(menu::MenuParams& p, menu::MenuRequest& request);
void online_side_card(menu::MenuParams& p, menu::MenuRequest& request);

}  // namespace quorvane::online
