/*
 * Turns one frame's keys into interface changes, a new aim, queued actions or a pending launch.
 * keyboard takes a snapshot with read_keys and, if a key counts, runs keyboard_step on a context
 * built from the resources. That step is a chain of gates: the general keys come first, then each
 * early return narrows what is still allowed, so the position of a key in the function decides
 * when it works. Round actions are only queued here, while aim, club and launch are written
 * directly.
 */
#include "quorvane/play/keyboard.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quorvane::inline play {
namespace {

using engine::Key;
using engine::KeyCode;

// Goes by the character typed, so letters follow the keyboard layout; testing both cases makes
// Shift and Caps Lock irrelevant. `lower` must be in a to z for the case shift to hold.
bool letter(const engine::ButtonInput<Key>& logical, char lower) {
  const char upper = static_cast<char>(lower - 'a' + 'A');
  return logical.just_pressed(Key::character(std::string(1, lower))) ||
         logical.just_pressed(Key::character(std::string(1, upper)));
}

}  // namespace

KeyPresses read_keys(const engine::ButtonInput<KeyCode>& p, const engine::ButtonInput<Key>& l) {
  KeyPresses k;
  k.tab = p.just_pressed(KeyCode::Tab);
  k.f1 = p.just_pressed(KeyCode::F1);
  k.cam_cycle = letter(l, 'c') || letter(l, 'h');
  k.faster = p.just_pressed(KeyCode::Equal) || p.just_pressed(KeyCode::NumpadAdd);
  k.slower = p.just_pressed(KeyCode::Minus) || p.just_pressed(KeyCode::NumpadSubtract);
  k.space = p.just_pressed(KeyCode::Space);
  k.m = letter(l, 'm');
  k.k = letter(l, 'k');
  k.b = letter(l, 'b');
  k.x = letter(l, 'x');
  k.r = letter(l, 'r');
  k.q = letter(l, 'q');
  k.e = letter(l, 'e');
  // The arrows and Shift are read as held, because turning the aim continues from frame to frame;
  // the other keys count once per press.
  k.left = p.pressed(KeyCode::ArrowLeft);
  k.right = p.pressed(KeyCode::ArrowRight);
  k.shift = p.pressed(KeyCode::ShiftLeft);
  k.digits = {p.just_pressed(KeyCode::Digit1), p.just_pressed(KeyCode::Digit2), p.just_pressed(KeyCode::Digit3),
              p.just_pressed(KeyCode::Digit4)};
  return k;
}

void keyboard_step(const KeyPresses& keys, float dt, KeyboardContext& ctx) {
  if (ctx.flags.keyboard_captured) return;
  if (keys.tab) ctx.flags.scorecard = !ctx.flags.scorecard;
  if (keys.f1) ctx.flags.help = !ctx.flags.help;
  if (keys.cam_cycle) ctx.cam_mode = next_cam_mode(ctx.cam_mode);
  // Speed doubles or halves within 0.25 to 8: from 1, three presses reach the top and two reach
  // the bottom.
  if (keys.faster) ctx.settings.anim_speed = std::min(2.0f * ctx.settings.anim_speed, 8.0f);
  if (keys.slower) ctx.settings.anim_speed = std::max(ctx.settings.anim_speed / 2.0f, 0.25f);

  ShotState& st = ctx.state;
  if (!st.idle()) {
    // An infinite clock lies past any finite end time, so Space skips the rest of the flight.
    if (keys.space && st.flight) st.flight->clock = std::numeric_limits<double>::infinity();
    return;
  }
  if (online_busy(ctx.online)) return;

  RoundRes& round = ctx.round;
  const bool in_round = !ctx.mode.range();
  const bool may_replay = online_may_replay(ctx.online);
  // Stands before the round.over return, because apply_game_action accepts this action on a
  // finished round too.
  if (keys.m && in_round) {
    if (may_replay) {
      ctx.queue.list.push_back(action::Quorvane{});
    } else {
      push_toast(ctx.toasts, "Seul le joueur qui vient de jouer peut demander un mulligan");
    }
  }
  if (round.pending_choice) {
    const std::size_t n = round.pending_choice->shots.size();
    for (std::size_t i = 0; i < keys.digits.size(); ++i) {
      // Key 1 is index 0; with two shots on offer, keys 3 and 4 do nothing.
      if (keys.digits[i] && n > i) ctx.queue.list.push_back(action::Choose{i});
    }
    return;
  }
  if (round.over) return;

  const CurrentBall ball = current_ball(round);
  if (keys.k && in_round && round.setup.format == Format::MatchPlay && ball.lie == ballflight::Lie::Green) {
    ctx.queue.list.push_back(action::Concede{});
  }
  if (keys.b && in_round && may_replay) ctx.queue.list.push_back(action::Rehit{});
  // Conceding and rehitting are handled above this gate, aiming, club choice, picking up and
  // launching below it.
  if (online_foreign_player(ctx.online, round.player)) return;
  const bool travel = ctx.cam && ctx.cam->travel_active;
  if (ctx.cam_mode == CamMode::Free || travel) return;

  const double rate = keys.shift ? 0.2 : 1.5;
  // Radians for this frame: at dt = 0.02 an arrow turns the aim by 0.03, or 0.004 with Shift. Both
  // arrows together cancel out.
  const double turn = ((keys.left ? 1.0 : 0.0) - (keys.right ? 1.0 : 0.0)) * rate * static_cast<double>(dt);
  if (turn != 0.0) {
    // Both old components are copied first, since each new one needs the two of them.
    const double x = ctx.aim.dir[0], y = ctx.aim.dir[1];
    ctx.aim.dir = {x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn)};
  }

  const bool left_handed = round.player < round.players.size() && round.players[round.player].left_handed;
  if (keys.q != keys.e) {
    std::vector<std::uint8_t> list;
    for (const auto& row : player_clubs(round, ctx.clubs.rows)) list.push_back(row.club);
    // The putter is always added, so the list is never empty and the modulo below is valid.
    list.push_back(putter_club);
    const auto it = std::find(list.begin(), list.end(), ctx.aim.club);
    // A club missing from the list counts as position 0.
    const std::size_t at = it == list.end() ? 0 : static_cast<std::size_t>(it - list.begin());
    // Adding the size before subtracting keeps the unsigned value from wrapping: from 0 in a list
    // of 5, Q gives (0 + 5 - 1) % 5 = 4.
    const std::size_t next = keys.e ? (at + 1) % list.size() : (at + list.size() - 1) % list.size();
    ctx.aim.club = list[next];
    ctx.aim.manual_club = true;
    lm_player_cache(ctx.oc, ctx.aim.club, horizontal_distance(ball.pos, round.holes.at(round.hole).pin), left_handed);
  }
  if (keys.r) shot_target_distance(ctx.course, round, ctx.clubs.rows, ctx.aim, ctx.oc);
  if (keys.x && in_round) ctx.queue.list.push_back(action::PickUp{});
  // A launch that is still pending is not replaced by a second press.
  if (keys.space && !st.pending) {
    const bool busy_cam = ctx.cam && (ctx.cam->flyover || ctx.cam->replay || ctx.cam->travel_active || ctx.cam->tour_active);
    if (!busy_cam) {
      // Seeded once, so later shots continue the random sequence instead of restarting it.
      if (!ctx.rng.seeded) {
        ctx.rng.state = keyboard_rng_seed;
        ctx.rng.seeded = true;
      }
      st.pending = PendingLaunch{auto_shot(ctx.course, round, ctx.aim, ctx.clubs.rows, ctx.settings, ctx.rng), std::nullopt};
    }
  }
}

void keyboard(engine::Res<engine::ButtonInput<engine::KeyCode>> physical,
              engine::Res<engine::ButtonInput<engine::Key>> logical, engine::Res<engine::Time> time,
              engine::Res<Course> course, engine::Res<ClubTable> clubs, engine::Res<Mode> mode,
              engine::OptRes<PlayOnline> online, engine::OptRes<CamState> cam, engine::ResMut<RoundRes> round,
              engine::ResMut<Aim> aim, engine::ResMut<ShotState> state, engine::ResMut<Oc> oc,
              engine::ResMut<CamMode> cam_mode, engine::ResMut<UiFlags> flags, engine::ResMut<Toasts> toasts,
              engine::ResMut<Settings> settings, engine::ResMut<Rng> rng, engine::ResMut<ActionQueue> queue) {
  const KeyPresses keys = read_keys(*physical, *logical);
  // Shift is left out: alone it changes nothing, and with an arrow the arrow already counts.
  const bool any = keys.tab || keys.f1 || keys.cam_cycle || keys.faster || keys.slower || keys.space || keys.m ||
                   keys.k || keys.b || keys.x || keys.r || keys.q || keys.e || keys.left || keys.right ||
                   std::find(keys.digits.begin(), keys.digits.end(), true) != keys.digits.end();
  if (!any) return;  // leave the change marks alone on quiet frames
  KeyboardContext ctx{*round, *aim,   *state, *oc,     *cam_mode, cam ? &cam.get() : nullptr,
                      *flags, *toasts, *settings, *rng, *queue,   *course, *clubs, *mode, online ? &online.get() : nullptr};
  keyboard_step(keys, time->delta(), ctx);
}

}  // namespace quorvane::play
