// The practice keys: each does what a button of the practice windows does,
// by posting the same request (F the flag of the "Cible" tab, N the drill's
// next step, End "Terminer", J "Recommencer", Delete "Effacer", F2 "Export
// CSV"). Tab opens the results window and Escape goes back to the menu,
// both through the round's own keys.
#pragma once

#include <vector>

#include "engine/ecs.hpp"
#include "quorvane/practice/actions.hpp"
#include "quorvane/practice/types.hpp"
#include "quorvane/rules/toasts.hpp"

namespace quorvane::practice {

struct PracticeKeys {
  bool flag = false;
  bool next = false;
  bool stop = false;
  bool restart = false;
  bool clear = false;
  bool export_csv = false;
};

// The keys pressed this frame; letters by what they type (any layout).
PracticeKeys read_practice_keys(const engine::ButtonInput<engine::KeyCode>& physical,
                                const engine::ButtonInput<engine::Key>& logical);

// The requests of the keys, only where the window shows the button: the
// flag without a drill, next and stop while the drill runs.
std::vector<PracticeRequest> key_requests(const PracticeKeys& keys, const ActiveDrill* drill, const PracticeView& view);

// System (every practice frame, before the requests are carried out). A GUI
// field that has the keyboard keeps the keys.
void practice_keys(engine::Res<engine::ButtonInput<engine::KeyCode>> physical,
                   engine::Res<engine::ButtonInput<engine::Key>> logical, engine::Res<UiFlags> flags,
                   engine::OptRes<ActiveDrill> drill, engine::ResMut<PracticeView> view);

}  // namespace quorvane::practice
