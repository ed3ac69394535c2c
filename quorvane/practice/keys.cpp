/*
 * Turns key presses into practice requests in three stages: a snapshot of the keys pressed this
 * frame, a filter by the state of the drill, and an append to the request list of the view. The
 * filter works on plain values and touches no engine input.
 */
#include "quorvane/practice/keys.hpp"

#include <string>

#include "quorvane/practice/view_windows.hpp"

namespace quorvane::practice {

namespace {

bool typed(const engine::ButtonInput<engine::Key>& logical, char lower) {
  // Holds for 'a' to 'z' only: 'f' - 'a' + 'A' gives 'F'. Both cases are tested so that Shift or
  // Caps Lock does not disable a key.
  const char upper = static_cast<char>(lower - 'a' + 'A');
  return logical.just_pressed(engine::Key::character(std::string(1, lower))) ||
         logical.just_pressed(engine::Key::character(std::string(1, upper)));
}

}  // namespace

PracticeKeys read_practice_keys(const engine::ButtonInput<engine::KeyCode>& p,
                                const engine::ButtonInput<engine::Key>& l) {
  PracticeKeys k;
  k.flag = typed(l, 'f');
  k.next = typed(l, 'n');
  k.stop = p.just_pressed(engine::KeyCode::End);
  k.restart = typed(l, 'j');
  k.clear = p.just_pressed(engine::KeyCode::Delete);
  k.export_csv = p.just_pressed(engine::KeyCode::F2);
  return k;
}

std::vector<PracticeRequest> key_requests(const PracticeKeys& keys, const ActiveDrill* drill,
                                          const PracticeView& view) {
  std::vector<PracticeRequest> out;
  const bool running = drill && view::drill_running(*drill);
  // Tests that there is no drill at all: one that is present but no longer running blocks the
  // flag, yet can be restarted.
  if (keys.flag && !drill) out.push_back(place_flag_request(view.target_distance));
  if (keys.next && running && view::next_label(drill->run)) out.push_back({RequestKind::NextStep});
  if (keys.stop && running) out.push_back({RequestKind::StopDrill});
  if (keys.restart && drill) out.push_back({RequestKind::RestartDrill});
  if (keys.clear) out.push_back({RequestKind::ClearSession});
  if (keys.export_csv) out.push_back({RequestKind::ExportCsv});
  return out;
}

void practice_keys(engine::Res<engine::ButtonInput<engine::KeyCode>> physical,
                   engine::Res<engine::ButtonInput<engine::Key>> logical, engine::Res<UiFlags> flags,
                   engine::OptRes<ActiveDrill> drill, engine::ResMut<PracticeView> view) {
  if (flags->keyboard_captured) return;
  const auto requests = key_requests(read_practice_keys(*physical, *logical), drill ? &*drill : nullptr, view.read());
  // Leaves before the mutable access below, so a frame without requests only reads the view.
  if (requests.empty()) return;
  view->requests.insert(view->requests.end(), requests.begin(), requests.end());
}

}  // namespace quorvane::practice
