/*
 * Carries a struck shot from flight to the next aim, one call of advance_playback per frame, with
 * ShotState as the memory between calls. While a flight exists its clock runs; once it reaches the
 * last trajectory point, the shot is recorded and its end waits in pending_end during a pause.
 * When the pause runs out, and outside the range, that end is applied to the round and announced,
 * and the next target is chosen if the round goes on. animate_shot hands the outcome to the ball,
 * the commentary, the messages and the sound, while shot_gizmo_lines turns the same state into
 * lines.
 */
#include "quorvane/play/playback.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>

#include "ballflight/aero.hpp"
#include "common/format.hpp"
#include "quorvane/rules/shot_end.hpp"

namespace quorvane::inline play {
namespace {

std::string player_name(const RoundRes& round, std::size_t i) {
  return i < round.players.size() ? round.players[i].name : std::string();
}

std::uint32_t hole_number(const RoundRes& round, std::size_t h) {
  // Without an entry the number is the index plus one: index 4 gives hole 5.
  return h < round.holes.size() ? round.holes[h].number : static_cast<std::uint32_t>(h + 1);
}

Point3 vec(const ballflight::Vec3& v) { return {v.x, v.y, v.z}; }

bool is_water_or_out(const ShotEnd& end) {
  return std::holds_alternative<ballflight::WaterEnd>(end) || std::holds_alternative<ballflight::OutOfBoundsEnd>(end);
}

}  // namespace

ScenePoint course_to_scene(const Point3& p, const Origin& o) {
  // The scene has height on its second axis and course y, negated, on its third. With the origin
  // at (100, 200, 10), course point (130, 250, 12) becomes (30, 2, -50). The subtraction is done
  // in double before narrowing, so large course coordinates don't lose precision in the float.
  return {static_cast<float>(p[0] - o.x), static_cast<float>(p[2] - o.z), static_cast<float>(-(p[1] - o.y))};
}

std::string_view score_word(std::int32_t strokes, std::int32_t par) {
  // Must come before the difference to par: a single stroke on a par 3 is 1 - 3 = -2 and would
  // read "eagle". Differences outside -3 to 3 give an empty word.
  if (strokes == 1) return "trou en un";
  switch (strokes - par) {
    case -3: return "albatros";
    case -2: return "eagle";
    case -1: return "birdie";
    case 0: return "par";
    case 1: return "bogey";
    case 2: return "double bogey";
    case 3: return "triple bogey";
    default: return "";
  }
}

void announce_round_events(const RoundEvents& events, const RoundRes& round, Toasts& toasts) {
  // The round has already been changed by the operation that produced these events, so its current
  // hole need not be the one just played. A HoleDone in the list names that hole, and its par then
  // serves the score words of the whole list, including events placed before it.
  std::int32_t par = round.hole < round.holes.size() ? static_cast<std::int32_t>(round.holes[round.hole].par) : 0;
  for (const RoundEvent& e : events) {
    if (const auto* done = std::get_if<event::HoleDone>(&e)) {
      if (done->hole < round.holes.size()) par = static_cast<std::int32_t>(round.holes[done->hole].par);
      break;
    }
  }
  for (const RoundEvent& ev : events) {
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, event::HoledOut>) {
            push_toast_owned(toasts, common::format("{} : {} coups{}  {}", player_name(round, e.player), e.strokes, "",
                                                    score_word(e.strokes, par)));
          } else if constexpr (std::is_same_v<E, event::Given>) {
            push_toast_owned(toasts, common::format("{} : {} coups{}  {}", player_name(round, e.player), e.strokes,
                                                    " (donné)", score_word(e.strokes, par)));
          } else if constexpr (std::is_same_v<E, event::PickedUp>) {
            push_toast_owned(toasts, common::format("{} ramasse ({} coups)", player_name(round, e.player), e.strokes));
          } else if constexpr (std::is_same_v<E, event::TeamDone>) {
            const std::string team = e.team < round.teams.size() ? round.teams[e.team].name : std::string();
            push_toast_owned(toasts, common::format("{} : {} coups  {}", team, e.strokes, score_word(e.strokes, par)));
          } else if constexpr (std::is_same_v<E, event::ChoicePending>) {
            const std::string team = e.team < round.teams.size() ? round.teams[e.team].name : std::string();
            push_toast_owned(toasts, common::format("{} : choisissez la balle (touches 1 à 4)", team));
          } else if constexpr (std::is_same_v<E, event::TeamChose>) {
            push_toast_owned(toasts, common::format("Balle de {} retenue", player_name(round, e.player)));
          } else if constexpr (std::is_same_v<E, event::SkinWon>) {
            push_toast_owned(toasts, common::format("{} gagne {} skin(s) au trou {}", player_name(round, e.winner),
                                                    e.skins, hole_number(round, e.hole)));
          } else if constexpr (std::is_same_v<E, event::MatchDecided>) {
            push_toast(toasts, e.text);
          } else if constexpr (std::is_same_v<E, event::HoleDone>) {
            push_toast_owned(toasts, common::format("Trou {} terminé", hole_number(round, e.hole)));
          } else if constexpr (std::is_same_v<E, event::RoundOver>) {
            push_toast(toasts, "Partie terminée !");
          }
        },
        ev);
  }
}

Point3 flight_position(const ballflight::SimResult& r, double clock) {
  const auto& pts = r.trajectory;
  if (pts.empty()) return vec(r.final_position);
  // Capped at the last sample, so a clock that runs past the end leaves the ball on the last
  // point.
  double t = std::min(clock, pts.back().time);
  if (std::isnan(pts.back().time)) t = clock;
  if (t <= pts.front().time) return {pts.front().x, pts.front().y, pts.front().z};
  for (std::size_t i = 1; i < pts.size(); ++i) {
    if (t <= pts[i].time) {
      const auto& a = pts[i - 1];
      const auto& b = pts[i];
      // Share of the way from sample a to sample b. Between 1.0 s at x = 40 and 1.2 s at x = 46, a
      // clock of 1.05 s gives 0.25 and x = 41.5. The 1e-9 floor avoids a division by zero when two
      // samples have the same time.
      const double f = std::clamp((t - a.time) / std::max(b.time - a.time, 1e-9), 0.0, 1.0);
      return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
    }
  }
  return vec(r.final_position);
}

std::vector<ScenePoint> finished_trace(const ballflight::SimResult& r) {
  std::vector<ScenePoint> out;
  double next = 0.0;
  for (const auto& p : r.trajectory) {
    // The gap is counted from the last point kept, not from a fixed grid: samples at 0, 0.04,
    // 0.08, 0.12, 0.16 and 0.24 s leave 0, 0.12 and 0.24.
    if (p.time >= next) {
      out.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
      next = p.time + 0.1;
    }
  }
  const auto& f = r.final_position;
  // Added whatever the spacing, so the trace is never empty and ends exactly where the ball did;
  // it may repeat the last sample.
  out.push_back({static_cast<float>(f.x), static_cast<float>(f.y), static_cast<float>(f.z)});
  return out;
}

double to_pin_after(const ShotEnd& end, const Point3& pin, const ballflight::Vec3& final_pos, const Point3& from) {
  if (const auto* rest = std::get_if<ballflight::RestEnd>(&end)) return horizontal_distance(pin, rest->pos);
  if (const auto* water = std::get_if<ballflight::WaterEnd>(&end)) return horizontal_distance(pin, water->drop);
  if (std::holds_alternative<ballflight::HoledEnd>(end)) return 0.0;
  (void)final_pos;
  // Out of bounds, like an end not handled above, counts from the spot the shot was played from.
  return horizontal_distance(pin, from);
}

PlaybackStep advance_playback(PlaybackContext& ctx, float dt) {
  PlaybackStep step;
  ShotState& st = ctx.state;
  RoundRes& round = ctx.round;

  if (st.pause > 0.0f) {
    if (st.placement.set) step.ball_at = st.placement.pos;
    // The pause runs in real seconds; the animation speed doesn't shorten it.
    st.pause -= dt;
    if (st.pause > 0.0f) return step;
    st.pause = 0.0f;
    st.placement = Placement{};
    // The exchange empties pending_end in every mode, so an end can't be applied twice. On the
    // range it is dropped here and the round stays as it was.
    if (auto pending = std::exchange(st.pending_end, std::nullopt); pending && !ctx.mode.range()) {
      step.events = apply_shot_end(round, pending->end);
      announce_round_events(step.events, round, ctx.toasts);
      if (is_water_or_out(pending->end)) push_toast(ctx.toasts, pending->text);
    }
    // Has to follow apply_shot_end, which may change whose ball is next or end the round. On the
    // range the aim of the last shot is kept.
    if (!ctx.mode.range() && !round.over) {
      shot_target_distance(ctx.course, round, ctx.clubs.rows, ctx.aim, ctx.oc);
    }
    if (ctx.oc.server && ctx.oc.server->client_count() > 0 && !round.over) step.ready_sound = true;
  }

  if (!st.flight) {
    const CurrentBall ball = current_ball(round);
    // Also reached in the frame the pause ends, where it replaces the placement: the ball then
    // stands at the round's current ball, with its height read from the terrain.
    step.ball_at = Point3{ball.pos[0], ball.pos[1], ctx.course.height_at(ball.pos[0], ball.pos[1])};
    return step;
  }

  Flight& fl = *st.flight;
  // Simulated seconds: at speed 2, a frame of 0.016 s moves the flight on by 0.032 s.
  fl.clock += static_cast<double>(ctx.settings.anim_speed) * static_cast<double>(dt);
  if (!fl.landed && fl.clock >= fl.result.flight_time) fl.landed = true;
  step.ball_at = flight_position(fl.result, fl.clock);
  // The shot ends with the last sample, not with flight_time, which only sets the landed flag. An
  // empty trajectory gives 0, so the shot finishes in its first frame.
  const double last_time = fl.result.trajectory.empty() ? 0.0 : fl.result.trajectory.back().time;
  if (fl.clock < last_time) return step;

  // Taken out of the state before the reset, because everything below still reads the result.
  Flight done = std::move(*st.flight);
  st.flight.reset();
  const Point3 pin = round.holes.at(round.hole).pin;
  // The distance and the label are filled in before the shot is copied to the history, to the last
  // shot and to the message; set later, they would be missing there.
  done.shot.to_pin_after = to_pin_after(done.end, pin, done.result.final_position, done.from);
  done.shot.label = done.end_text;
  if (done.end_text.size() >= 13 && done.end_text.starts_with("mauvais green")) push_toast(ctx.toasts, done.end_text);

  st.trace.clear();
  st.trace.reserve(done.result.trajectory.size());
  for (const auto& p : done.result.trajectory) st.trace.push_back(course_to_scene({p.x, p.y, p.z}, ctx.origin));

  // The oldest shot makes room, so the history never grows past max_round_shots through this path.
  if (st.shots.size() >= max_round_shots) st.shots.erase(st.shots.begin());
  st.shots.push_back(done.shot);
  st.last = done.shot;

  ShotFinished msg;
  msg.shot = done.shot;
  msg.trace = finished_trace(done.result);
  // Copied, because the end itself is moved into pending_end further down.
  msg.end = done.end;
  msg.final_pos = vec(done.result.final_position);
  msg.from = done.from;
  step.finished = std::move(msg);

  // Keeps the ball where the flight ended until the pause is over, as the round doesn't know the
  // result yet.
  st.placement = Placement{true, vec(done.result.final_position)};
  st.pending_end = PendingEnd{std::move(done.end), std::move(done.end_text)};
  st.pause = shot_pause_seconds;
  return step;
}

// --- display data ------------------------------------------------------------

std::optional<Rgba> tracer_colour(TracerColor tracer) {
  switch (tracer) {
    case TracerColor::Red: return Rgba{1.0f, 0.25f, 0.2f, 1.0f};
    case TracerColor::Blue: return Rgba{0.3f, 0.6f, 1.0f, 1.0f};
    case TracerColor::Green: return Rgba{0.3f, 1.0f, 0.4f, 1.0f};
    case TracerColor::Yellow: return Rgba{1.0f, 0.85f, 0.2f, 1.0f};
    case TracerColor::White: return Rgba{1.0f, 1.0f, 1.0f, 1.0f};
    case TracerColor::None: break;
  }
  // No tracer: shot_gizmo_lines then leaves out the flight line but still draws the pin marker and
  // aim line between shots.
  return std::nullopt;
}

std::vector<LineStrip> shot_gizmo_lines(const ShotState& state, const Settings& settings, const Origin& origin,
                                        const Aim& aim, const RoundRes& round, const Course& course) {
  std::vector<LineStrip> out;
  const auto colour = tracer_colour(settings.tracer);
  if (state.flight) {
    LineStrip s;
    for (const auto& p : state.flight->result.trajectory) {
      // Only samples the clock has passed are drawn, so the line grows with the ball and ends at
      // or just behind it.
      if (p.time > state.flight->clock) break;
      s.points.push_back(course_to_scene({p.x, p.y, p.z}, origin));
    }
    if (colour && s.points.size() >= 2) {
      s.colour = *colour;
      out.push_back(std::move(s));
    }
    // In flight the tracer is the only line; pin marker and aim line return once the flight is
    // gone.
    return out;
  }
  if (colour && state.trace.size() >= 2) out.push_back({state.trace, *colour});
  if (round.over) return out;

  const CurrentBall ball = current_ball(round);
  const Point3 pin = round.holes.at(round.hole).pin;
  const ScenePoint pin_s = course_to_scene(pin, origin);
  const ScenePoint ball_s = course_to_scene(ball.pos, origin);
  const float dx = pin_s[0] - ball_s[0], dy = pin_s[1] - ball_s[1], dz = pin_s[2] - ball_s[2];
  // The marker is 4 % of the distance from ball to pin, so it stays visible from afar: 6 m at 150
  // m. Below 55 m the minimum of 2.2 m applies.
  const float height = std::max(0.04f * std::sqrt(dx * dx + dy * dy + dz * dz), 2.2f);
  out.push_back({{pin_s, {pin_s[0], pin_s[1] + height, pin_s[2]}}, pin_marker_colour});

  // Kept between 5 and 300 m, so the line is neither a dot on a short putt nor endless. It is cut
  // into 40 equal steps: 200 m gives a point every 5 m.
  const double length = std::clamp(horizontal_distance(ball.pos, aim.target), 5.0, 300.0);
  LineStrip aim_line{{}, aim_line_colour};
  aim_line.points.reserve(41);
  for (int i = 0; i <= 40; ++i) {
    const double s = length * i / 40.0;
    const double x = ball.pos[0] + aim.dir[0] * s, y = ball.pos[1] + aim.dir[1] * s;
    // Each point takes the terrain height plus 0.15 m, so the line follows the slopes just above
    // the ground.
    aim_line.points.push_back(course_to_scene({x, y, course.height_at(x, y) + 0.15}, origin));
  }
  out.push_back(std::move(aim_line));
  return out;
}

void animate_shot(engine::Res<engine::Time> time, engine::Res<Origin> origin, engine::Res<Course> course,
                  engine::Res<ClubTable> clubs, engine::Res<Settings> settings, engine::Res<Mode> mode,
                  engine::ResMut<RoundRes> round, engine::ResMut<Aim> aim, engine::ResMut<ShotState> state,
                  engine::ResMut<Oc> oc, engine::ResMut<Toasts> toasts,
                  engine::MessageWriter<ShotFinished> finished, engine::MessageWriter<PlaySfx> sfx,
                  engine::Query<engine::Transform, engine::With<Ball>> balls,
                  engine::OptRes<CommentaryEvents> commentary_events) {
  PlaybackContext ctx{*state, *round, *course, *settings, *mode, *origin, *toasts, *aim, *oc, *clubs};
  PlaybackStep step = advance_playback(ctx, time->delta());
  if (step.ball_at) {
    const ScenePoint p = course_to_scene(*step.ball_at, *origin);
    for (auto tr : balls) {
      // Raised by one radius, as ball_at is the ground point and the transform sets the ball's
      // centre.
      tr->translation = {p[0], p[1] + static_cast<float>(ballflight::BALL_RADIUS), p[2]};
    }
  }
  if (!step.events.empty() && commentary_events) {
    push_commentary_events(*commentary_events, step.events, *round);
  }
  if (step.finished) finished.write(std::move(*step.finished));
  if (step.ready_sound) sfx.write(PlaySfx::of(SfxKind::Ready));
}

void update_markers(engine::Res<Origin> origin, engine::Res<RoundRes> round,
                    engine::Query<engine::Transform, engine::With<Flag>> flags,
                    engine::Query<engine::Transform, engine::With<TeeMarker>> tees) {
  if (round->hole >= round->holes.size()) return;
  const HoleSetup& hole = round->holes[round->hole];
  auto place = [](engine::Mut<engine::Transform> tr, const ScenePoint& p) {
    const glm::vec3 at{p[0], p[1], p[2]};
    // Reads first and writes only on a difference, so a marker that stays put isn't touched every
    // frame.
    if (tr.read().translation != at) tr->translation = at;
  };
  for (auto tr : flags) {
    place(tr, course_to_scene(hole.pin, *origin));
    break;
  }
  for (auto tr : tees) {
    place(tr, course_to_scene({hole.tee[0], hole.tee[1], hole.tee[2] + 0.06}, *origin));
    break;
  }
}

}  // namespace quorvane::play
