/*
 * Plays a round without a user, one decision per frame. run_autoplay gathers the game's state into
 * a view, autoplay_step turns it into a list of wishes for this frame, and run_autoplay carries
 * them out: files, settings, the pending shot, the exit. autoplay_step changes nothing but the
 * Autoplay record, where two clocks rule the run: ready, the length of the current quiet moment,
 * and end_timer, negative until the end phase starts. Both grow by the frame's time, so the step
 * has to be called exactly once a frame.
 */
#include "quorvane/app/autoplay.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>
#include <system_error>

#include "common/format.hpp"
#include "quorvane/gfxshots/gfxshots.hpp"
#include "quorvane/menu/script.hpp"

namespace quorvane::app {
namespace {

// The pictures of one trip and the progress at which each is taken.
struct TripPicture {
  std::string_view label;
  // Share of the trip's starting distance already covered, 0 to 1. Entries must rise, since an
  // entry is looked at only after the one before it was taken.
  double at = 0.0;
};
constexpr std::array<TripPicture, 2> walk_pictures{{{"marche", 0.3}, {"marche", 0.72}}};
constexpr std::array<TripPicture, 3> cart_pictures{
    {{"voiturette", 0.3}, {"voiturette_exterieur", 0.56}, {"voiturette", 0.75}}};
// No more than 30 trip pictures over a whole run.
constexpr std::uint32_t trip_picture_cap = 29;
// The cart is seen from outside around its middle picture.
constexpr double outside_from = 0.42;
constexpr double outside_until = 0.62;

// The rest display after a shot is 1.6 s: pictures are taken once the ball
// has been ready for 1.2 s, each pushing the wait back to 0.6 s, and the
// shot is fired at 1.6 s.
constexpr float picture_wait = 1.2f;
constexpr float after_picture = 0.6f;
constexpr float shot_wait = 1.6f;
constexpr float scorecard_picture_at = 1.5f;
constexpr float exit_after = 3.0f;
constexpr std::uint32_t range_shots = 6;

void end_run(Autoplay& run, AutoplayFrame& out, bool scorecard) {
  out.open_scorecard = scorecard;
  run.end_timer = 0.0f;
}

void trip_pictures(Autoplay& run, const travel::Travel& trip, std::uint32_t hole_number, AutoplayFrame& out) {
  const double left = std::hypot(trip.target.x - trip.position.x, trip.target.y - trip.position.y);
  // The floor of 0.001 avoids dividing by zero, and the clamp covers a position farther off than
  // at the start. With 200 at the start and 88 left, 1 - 0.44 gives 0.56.
  const double progress = std::clamp(1.0 - left / std::max(trip.start_distance, 0.001), 0.0, 1.0);
  // A changed trip count marks a new trip; trip_armed covers the first one, whose number could
  // equal the record's initial value.
  if (!run.trip_armed || run.trip_number != trip.trips) {
    run.trip_armed = true;
    run.trip_number = trip.trips;
    run.trip_shots = 0;
  }
  out.outside_view = trip.cart && progress >= outside_from && progress < outside_until;
  const std::span<const TripPicture> plan =
      trip.cart ? std::span<const TripPicture>(cart_pictures) : std::span<const TripPicture>(walk_pictures);
  // At most one picture a frame: if progress jumps past two marks, the second has to wait for a
  // later step. The total is tested before it is raised, so 29 still lets the 30th through.
  if (run.trip_shots < plan.size() && progress >= plan[run.trip_shots].at && run.trip_total <= trip_picture_cap) {
    out.pictures.push_back(common::format("trou{}_trajet{}_{}_{}", hole_number, run.trip_number + 1,
                                          plan[run.trip_shots].label, run.trip_shots + 1));
    run.trip_shots += 1;
    run.trip_total += 1;
  }
}

bool my_turn(const AutoplayView& v) {
  if (online_busy(v.online)) return false;
  return !online_foreign_player(v.online, v.round->player);
}

}  // namespace

std::filesystem::path autoplay_capture_name(Autoplay& run, std::string_view label) {
  auto path = run.folder / common::format("{:03}_{}.png", run.file_counter, label);
  run.file_counter += 1;
  return path;
}

std::string scores_line(const RoundRes& round) {
  std::string line = "SCORES";
  for (const RoundPlayer& p : round.players) {
    line += " " + p.name + "=[";
    for (std::size_t h = 0; h < p.scores.size(); ++h) {
      if (h > 0) line += ", ";
      line += p.scores[h] ? common::format("Some({})", *p.scores[h]) : std::string("None");
    }
    line += "]";
  }
  return line;
}

AutoplayFrame autoplay_step(Autoplay& run, const AutoplayView& v) {
  AutoplayFrame out;
  const RoundRes& round = *v.round;
  const ShotState& shot = *v.shot;

  // The end: the scorecard's picture and the scores, then the exit.
  if (run.end_timer >= 0.0f) {
    const float before = run.end_timer;
    run.end_timer += v.dt;
    // True only on the frame that crosses 1.5 s, so picture and scores come out once: from 1.49, a
    // frame of 0.02 gives 1.51.
    if (before <= scorecard_picture_at && run.end_timer > scorecard_picture_at) {
      out.pictures.emplace_back("carte_de_score");
      out.scores = scores_line(round);
    }
    out.exit = run.end_timer > exit_after;
    return out;
  }

  // Whether the run ends now.
  if (v.range && run.shots >= range_shots && !shot.flight) {
    // While the pause still runs, the step goes on below, but the quiet test fails there, so no
    // seventh shot is fired.
    if (round.over || !(shot.pause > 0.0f) || round.hole >= run.holes) {
      end_run(run, out, true);
      return out;
    }
  } else if (round.over || round.hole >= run.holes) {
    end_run(run, out, true);
    return out;
  }
  if (round.hole >= round.holes.size()) return out;
  const std::uint32_t hole_number = round.holes[round.hole].number;

  // A shot in flight: its picture past the middle of the flight (not for putts).
  if (shot.flight) {
    const Flight& f = *shot.flight;
    if (!run.flight_taken && !f.shot.putt && f.clock > 0.55 * f.result.flight_time) {
      run.flight_taken = true;
      out.pictures.push_back(
          common::format("trou{}_coup{}_vol", hole_number, current_ball(round).strokes + 1));
    }
    run.ready = 0.0f;
    return out;
  }

  // Comes before the quiet test because a trip with cam.travel_active set would make the step
  // return there.
  if (v.travel && v.travel->phase != travel::Phase::Idle) trip_pictures(run, *v.travel, hole_number, out);

  // A quiet moment: rest display over, nothing pending, the camera following.
  const CamState& cam = *v.cam;
  const bool quiet = !(shot.pause > 0.0f) && !shot.pending && !cam.replay && !cam.flyover && !cam.travel_active &&
                     !cam.tour_active;
  if (!quiet) {
    run.ready = 0.0f;
    return out;
  }
  run.ready += v.dt;

  const CurrentBall ball = current_ball(round);
  if (ball.lie == ballflight::Lie::Green) {
    // Only the hole is compared, so the green is taken once per hole, whatever the player or the
    // stroke.
    if ((!run.green_mark || run.green_mark->first != round.hole) && run.ready > picture_wait) {
      run.green_mark = std::pair{round.hole, ball.strokes};
      out.pictures.push_back(common::format("trou{}_green", hole_number));
      run.ready = after_picture;
    }
  } else if (ball.strokes >= 1 && v.gfx_shots) {
    const std::pair<std::size_t, std::int32_t> mark{round.hole, ball.strokes};
    if (run.address_mark != mark && run.ready > picture_wait) {
      run.address_mark = mark;
      out.pictures.push_back(common::format("trou{}_coup{}_adresse", hole_number, ball.strokes + 1));
      run.ready = after_picture;
    }
  }
  if (ball.strokes == 0) {
    // The player is part of the mark, so each player can get a tee picture on the same hole.
    const std::pair<std::size_t, std::size_t> mark{round.hole, round.player};
    if (run.tee_mark != mark && run.ready > picture_wait) {
      run.tee_mark = mark;
      out.pictures.push_back(common::format("trou{}_depart_j{}", hole_number, round.player + 1));
      run.ready = after_picture;
      return out;
    }
  }

  // When it is someone else's turn, ready keeps its value, so the shot goes off as soon as the
  // turn comes, if the quiet has lasted.
  if (!(run.ready > shot_wait) || !my_turn(v)) return out;
  run.ready = 0.0f;
  run.flight_taken = false;
  run.shots += 1;
  // The count is raised first, so shots 1 to 400 are fired and the 401st ends the run instead,
  // without opening the scorecard.
  if (run.shots > autoplay_shot_limit) {
    run.gave_up = true;
    end_run(run, out, false);
    return out;
  }
  out.shoot = true;
  return out;
}

std::vector<std::string> screenshot_failures(const engine::Screenshots& shots) { return menu::unwritten_captures(shots); }

void run_autoplay(engine::Res<engine::Time> time, engine::ResMut<Autoplay> run, engine::ResMut<ShotState> shot,
                  engine::ResMut<Settings> settings, engine::ResMut<Rng> rng, engine::ResMut<UiFlags> flags,
                  engine::OptResMut<travel::Travel> travel, engine::Res<Course> course, engine::Res<RoundRes> round,
                  engine::Res<ClubTable> clubs, engine::Res<Aim> aim, engine::Res<Mode> mode,
                  engine::Res<CamState> cam, engine::OptRes<PlayOnline> online,
                  engine::ResMut<engine::Screenshots> screenshots, engine::MessageWriter<engine::AppExit> exit,
                  engine::Local<bool> told) {
  // The shot animation runs at double speed.
  if (settings.read().anim_speed != 2.0f) settings->anim_speed = 2.0f;
  std::error_code ignored;  // a folder that cannot be made shows as failed pictures
  std::filesystem::create_directories(run->folder, ignored);

  AutoplayView view;
  view.dt = time->delta();
  view.range = mode->range();
  view.round = &*round;
  view.shot = &shot.read();
  view.cam = &*cam;
  view.travel = travel ? &travel.read() : nullptr;
  view.online = online ? &*online : nullptr;
  view.gfx_shots = gfxshots::gfx_shots_enabled();
  // Read before the step, which may start the end phase: comparing both sides makes the message
  // about giving up appear once.
  const bool was_running = run->end_timer >= 0.0f;
  const AutoplayFrame frame = autoplay_step(*run, view);

  for (const auto& label : frame.pictures) screenshots->save_to_disk(autoplay_capture_name(*run, label));
  if (frame.scores) {
    std::fputs((*frame.scores + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
  if (frame.outside_view && travel && travel.read().outside_view != *frame.outside_view) {
    travel->outside_view = *frame.outside_view;
  }
  if (frame.open_scorecard && !flags.read().scorecard) flags->scorecard = true;
  if (frame.shoot) {
    // An unseeded generator gets its seed from a constant before the first shot, so such runs
    // start from the same state; one already seeded is left alone.
    if (!rng->seeded) {
      rng->seeded = true;
      rng->state = keyboard_rng_seed;
    }
    // A pending shot also fails the quiet test, which keeps the run from firing again until it has
    // been taken up.
    shot->pending = PendingLaunch{auto_shot(*course, *round, *aim, clubs->rows, *settings, *rng), std::nullopt};
  }
  if (!was_running && run->end_timer >= 0.0f && run->gave_up) {
    std::fprintf(stderr, "--autoplay : %u coups joués sans finir les trous demandés, arrêt\n", autoplay_shot_limit);
  }
  if (!frame.exit) return;
  // The run did its job when it finished its holes and every picture was written.
  const auto failures = screenshot_failures(*screenshots);
  if (!*told) {
    for (const auto& line : failures) std::fprintf(stderr, "%s\n", line.c_str());
    *told = true;
  }
  // frame.exit stays true after 3 s, so this can run on several frames; told keeps the failure
  // lines from being printed again. Giving up or a single failed picture is enough to end with
  // error 1.
  exit.write(run->gave_up || !failures.empty() ? engine::AppExit::error(1) : engine::AppExit::success());
}

}  // namespace quorvane::app
