// What the shot pipeline needs of the online session, as one small resource:
// a few values refreshed from the session each frame and two hooks that send
// through it. Without this resource (or with `game_running` false) the round
// is played locally.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ballflight/simulate.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/actions.hpp"
#include "quorvane/rules/round.hpp"

namespace quorvane::inline play {

// A locally simulated shot handed to the session instead of being played.
struct OnlineShot {
  std::uint64_t hole = 0;
  std::uint64_t player = 0;
  const ballflight::SimResult* result = nullptr;
  Point3 from{};
  const ShotInfo* shot = nullptr;
  ShotEnd end;
  std::string_view end_text;
};

struct PlayOnline {
  bool game_running = false;  // connected, with an online game in progress
  bool awaiting_echo = false;  // a shot sent waits for the relay's echo
  std::size_t moves_to_play = 0;  // received moves not played yet
  std::uint64_t my_id = 0;
  std::vector<std::uint64_t> owners;  // owning peer per player index
  std::optional<std::uint64_t> last_mover;  // peer of the last shot
  std::uint64_t move = 0;  // current move number

  // False when the session refused the shot (values out of its bounds).
  std::function<bool(const OnlineShot&)> send_shot;
  // Sends an in-round action to the whole room (the `act` message), unless
  // this game's own copy of the online rules refuses it as the round stands:
  // nothing is sent then, and the result is why, for the player.
  std::function<std::optional<std::string>(std::uint64_t move, const GameAction&, const RoundRes&)> send_action;
};

// True when an online game runs and this peer does not own `player`.
inline bool online_foreign_player(const PlayOnline* online, std::size_t player) {
  if (!online || !online->game_running) return false;
  return player >= online->owners.size() || online->owners[player] != online->my_id;
}

// True when the session holds back new shots and actions.
inline bool online_busy(const PlayOnline* online) {
  return online && (online->awaiting_echo || online->moves_to_play > 0);
}

// True when this peer may replay or re-hit: offline, or it played the last shot.
inline bool online_may_replay(const PlayOnline* online) {
  if (!online || !online->game_running) return true;
  return online->last_mover && *online->last_mover == online->my_id;
}

}  // namespace quorvane::play
