/*
 * Carries out the in-round requests that wait in the queue. run_actions passes the queue on to
 * run_queued_actions, which sends each action to the room while an online game runs and otherwise
 * gives it to apply_game_action. The bool that comes back decides the rest: a refused action is
 * neither logged nor followed by a new aim.
 */
#include "quorvane/play/actions.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "common/format.hpp"
#include "quorvane/play/playback.hpp"
#include "quorvane/rules/shot_end.hpp"

namespace quorvane::inline play {

bool apply_game_action(RoundRes& round, const GameAction& action, Toasts& toasts) {
  // A finished round still accepts this one action, because it replaces the whole round with an
  // earlier state.
  if (round.over && !std::holds_alternative<action::Quorvane>(action)) return false;
  return std::visit(
      [&](const auto& a) -> bool {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, action::Quorvane>) {
          if (round.setup.quorvanes && round.undo.has_value()) {
            // The saved state lives inside the round, so it is moved out before the round is
            // overwritten.
            std::optional<RoundRes> before = round.undo.take();
            round = std::move(*before);
            push_toast(toasts, "Mulligan !");
            return true;
          }
          push_toast(toasts, "Pas de mulligan disponible");
          return false;
        } else if constexpr (std::is_same_v<A, action::PickUp>) {
          const RoundEvents events = pick_up(round);
          announce_round_events(events, round, toasts);
          // No events means that nothing changed, so the caller does not log the action.
          return !events.empty();
        } else if constexpr (std::is_same_v<A, action::Rehit>) {
          if (!rehit_last_shot(round)) return false;
          push_toast(toasts, "Coup rejoué (+1)");
          return true;
        } else if constexpr (std::is_same_v<A, action::Concede>) {
          // The keyboard tests similar conditions before queueing, but an earlier action of the
          // same batch may have changed the round since.
          if (round.setup.format != Format::MatchPlay || round.pending_choice ||
              current_ball(round).lie != ballflight::Lie::Green)
            return false;
          const RoundEvents events = concede_putt(round);
          push_toast(toasts, "Putt concédé");
          announce_round_events(events, round, toasts);
          return !events.empty();
        } else if constexpr (std::is_same_v<A, action::Choose>) {
          // With two shots on offer, indexes 0 and 1 pass and 2 is refused.
          if (!round.pending_choice || a.index >= round.pending_choice->shots.size()) return false;
          const RoundEvents events = choose_team_shot(round, static_cast<std::size_t>(a.index));
          announce_round_events(events, round, toasts);
          return true;
        } else {
          if (round.pending_choice) return false;
          const Point3 pin = round.holes.at(round.hole).pin;
          const double now = horizontal_distance(current_ball(round).pos, pin);
          // Half a unit of tolerance: with the ball 100 from the pin, a drop at 99.6 is accepted
          // and one at 99.4 refused.
          if (horizontal_distance(a.pos, pin) < now - 0.5) {
            push_toast(toasts, "Drop refusé : pas plus près du trou");
            return false;
          }
          drop_ball(round, a.pos, a.lie, a.penalty);
          push_toast_owned(toasts, common::format("Drop (+{}) : {}", a.penalty, lie_name_fr(a.lie)));
          return true;
        }
      },
      action);
}

void run_queued_actions(ActionQueue& queue, RoundRes& round, Aim& aim, Oc& oc, Toasts& toasts,
                        history::RoundLog& log, const Course& course, const ClubTable& clubs, PlayOnline* online) {
  // The queue is emptied first, so an action added during the loop waits for the next run and
  // cannot disturb the iteration.
  std::vector<GameAction> actions = std::exchange(queue.list, {});
  for (const GameAction& a : actions) {
    if (online && online->game_running) {
      if (!online->send_action) continue;
      // The local round is left untouched here; a returned text is the refusal shown to the
      // player.
      if (auto refused = online->send_action(online->move, a, round)) push_toast_owned(toasts, std::move(*refused));
      continue;
    }
    if (!apply_game_action(round, a, toasts)) continue;
    history::note_action(log, a);
    if (!round.over) shot_target_distance(course, round, clubs.rows, aim, oc);
  }
}

void run_actions(engine::ResMut<ActionQueue> queue, engine::ResMut<RoundRes> round, engine::ResMut<Aim> aim,
                 engine::ResMut<Oc> oc, engine::ResMut<Toasts> toasts, engine::ResMut<history::RoundLog> log,
                 engine::Res<Course> course, engine::Res<ClubTable> clubs, engine::OptResMut<PlayOnline> online) {
  // Reading through read() keeps an empty queue from being marked as changed.
  if (queue.read().list.empty()) return;
  run_queued_actions(*queue, *round, *aim, *oc, *toasts, *log, *course, *clubs, online ? &*online : nullptr);
}

}  // namespace quorvane::play
