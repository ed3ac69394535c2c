/*
 * Drives the commentator once per frame, from news to voice. Finished shots and round events are
 * turned into facts, the choice functions turn those into proposals, and `Commentary` holds the
 * resulting candidates until the voice is free. The voice is followed through `voice_entity`: a
 * line counts as playing while that entity is still found with its `VoiceLine` marker.
 * `peek_quorvane` leaves a note in `replay_pending` that `commentary` uses up on its next run with
 * a round. News is handled before the volume check, so the crowd reacts and practice bests are
 * kept even with the commentary switched off.
 */
#include "quorvane/commentary/systems.hpp"

#include <algorithm>
#include <variant>

#include "common/format.hpp"
#include "quorvane/audio/play.hpp"
#include "quorvane/files/assets_root.hpp"
#include "quorvane/play/actions.hpp"
#include "quorvane/play/playback.hpp"

namespace quorvane::commentary {

// An index outside `lines` throws before any state changes. A line without a sound still spawns
// its entity, with a null buffer, so the state moves on as usual.
engine::Entity play_line(engine::Commands& commands, Commentary& c, std::size_t index, float gain, double now) {
  const Line& line = c.lines.at(index);
  audio::audio_log(common::format("[commentaire] {} → {} ({}) « {} »", line.situation, line.id, line.voice, line.text));
  auto buffer = line.sound ? line.sound->decoded() : nullptr;
  const engine::Entity e =
      commands
          .spawn(engine::AudioPlayer{std::move(buffer)},
                 engine::PlaybackSettings{engine::PlaybackMode::Once, gain, 1.0f}, VoiceLine{})
          .id();
  if (line.next_index) {
    c.state = VoiceState::Speaking;
    c.next_line = *line.next_index;
  } else {
    c.state = VoiceState::Idle;
  }
  c.voice_entity = e;
  c.last_start = now;
  return e;
}

void load_commentary(engine::Commands commands) {
  ScriptLoad load = load_script(files::audio_asset_root());
  for (const std::string& line : load.log) audio::audio_log(line);
  commands.insert_resource(std::move(load.commentary));
}

void peek_quorvane(engine::OptRes<ActionQueue> queue, engine::OptRes<RoundRes> round,
                   engine::ResMut<Commentary> commentary) {
  if (!queue || !round || !round->setup.quorvanes) return;
  const bool asked = std::any_of(queue->list.begin(), queue->list.end(), [](const GameAction& a) {
    return std::holds_alternative<action::Quorvane>(a);
  });
  if (!asked) return;
  // The stroke count is noted now so that `commentary` can later see whether it fell. For example,
  // 3 noted and 2 found confirms the replay.
  commentary->replay_pending = 1;
  commentary->replay_strokes = static_cast<std::uint32_t>(std::max(current_ball(*round).strokes, 0));
}

// An empty trajectory has duration 0, so it does not count as a flight once the clock is at 0 or
// more.
bool ball_in_flight(const ShotState& shots) {
  if (!shots.flight || shots.flight->shot.putt) return false;
  const auto& pts = shots.flight->result.trajectory;
  const double duration = pts.empty() ? 0.0 : pts.back().time;
  return shots.flight->clock < duration;
}

namespace {

std::uint32_t hole_par(const RoundRes& round) {
  return round.hole < round.holes.size() ? round.holes[round.hole].par : 4;
}

// A proposal without a key uses no random number; one with a key uses one, even at probability 1.
void propose_with_draw(Commentary& c, audio::AudioRng& rng, double now, const Proposal& p, double delay,
                       double window) {
  if (!p.key) return;
  const float u = rng.next();
  if (u < p.probability) c.propose(now, *p.key, p.priority, delay, window);
}

void on_shot(Commentary& c, audio::AudioRng& rng, engine::MessageWriter<PlaySfx>& sfx, double now,
             const ShotFinished& shot, const RoundRes& round, bool practice) {
  if (practice) {
    if (shot.shot.putt) return;
    ++c.practice_shots;
    // The best distance is updated from the first shot, but a record is voiced only from the third
    // and above 120. Shots of 100, 130 and 140 propose once, for the 140.
    if (shot.shot.total > c.practice_best) {
      if (c.practice_shots >= 3 && shot.shot.total > 120.0) c.propose(now, "record_practice", 60, 0.2, 4.0);
      c.practice_best = shot.shot.total;
    }
    return;
  }
  ShotFacts facts;
  // The end travels as the variant's index, and 1 is tested below as the holed end. Reordering the
  // alternatives of `ShotEnd` would change the meaning of these numbers.
  facts.end = static_cast<std::uint8_t>(shot.end.index());
  facts.putt = shot.shot.putt;
  facts.club = shot.shot.club;
  if (const auto* rest = std::get_if<ballflight::RestEnd>(&shot.end)) facts.lie = static_cast<std::uint8_t>(rest->lie);
  facts.total = shot.shot.total;
  // Outside the list of holes the distances keep their defaults, and `hole_par` answers 4.
  if (round.hole < round.holes.size()) {
    const Point3& pin = round.holes[round.hole].pin;
    facts.to_cup_end = horizontal_distance(shot.final_pos, pin);
    facts.to_cup_start = horizontal_distance(shot.from, pin);
  }
  facts.strokes = current_ball(round).strokes;
  facts.par = hole_par(round);
  const Proposal p = shot_proposal(facts);
  // The crowd does not depend on the random draw: it may react while no line is proposed.
  if (p.reaction) sfx.write(PlaySfx::of(*p.reaction));
  propose_with_draw(c, rng, now, p, 0.2, 4.0);
  // Holds the voice back so that the score event can arrive and name the result; `on_event` lifts
  // the wait at once.
  if (facts.end == 1) c.quiet_until = now + 2.5;
}

void on_event(Commentary& c, audio::AudioRng& rng, engine::MessageWriter<PlaySfx>& sfx, double now,
              const CommentaryEvent& entry) {
  const RoundEvent& e = entry.event;
  std::optional<std::int32_t> strokes;
  const bool given = std::holds_alternative<event::Given>(e);
  const bool team = std::holds_alternative<event::TeamDone>(e);
  if (const auto* h = std::get_if<event::HoledOut>(&e)) strokes = h->strokes;
  if (const auto* g = std::get_if<event::Given>(&e)) strokes = g->strokes;
  if (const auto* t = std::get_if<event::TeamDone>(&e)) strokes = t->strokes;
  if (strokes) {
    const auto m = static_cast<std::uint32_t>(std::max(*strokes, 0));
    propose_with_draw(c, rng, now, score_proposal(m, entry.par), 0.1, 5.0);
    if (given) c.propose(now, "balle_donnee", 45, 0.1, 4.0);
    // A ball holed by a shot gets its applause in `on_shot`, so only given balls and team results
    // are handled here.
    if ((given || team) && m < entry.par) sfx.write(PlaySfx::of(SfxKind::Applause));
    c.quiet_until = 0.0;
  } else if (std::holds_alternative<event::RoundOver>(e)) {
    c.propose(now, "fin_partie", 95, 0.5, 14.0);
    c.quiet_until = 0.0;
  }
}

}  // namespace

void commentary(engine::Commands commands, engine::Res<engine::Time> time, engine::Res<Settings> settings,
                engine::OptRes<RoundRes> round, engine::OptRes<Mode> mode, engine::Res<ShotState> shots,
                engine::MessageReader<ShotFinished> finished, engine::ResMut<Commentary> commentary,
                engine::Res<CommentaryEvents> events, engine::ResMut<audio::AudioRng> rng,
                engine::ResMut<audio::VoiceActive> voice, engine::MessageWriter<PlaySfx> sfx,
                engine::Query<engine::Entity, engine::With<VoiceLine>> voice_lines) {
  const double now = time->elapsed_seconds;
  Commentary& c = *commentary;
  audio::AudioRng& r = *rng;
  // 1.
  std::vector<CommentaryEvent> taken = events->list ? events->list->take() : std::vector<CommentaryEvent>{};
  const bool line_plays = c.voice_entity && voice_lines.contains(*c.voice_entity);

  // 2. no round
  if (!round) {
    finished.clear();
    c.candidates.clear();
    c.opening_state = OpeningState::NoHole;
    c.practice_best = 0.0;
    c.practice_shots = 0;
    voice->active = line_plays;
    return;
  }
  const bool practice = mode && mode->range();

  // 3. start of a hole
  if (!practice && !round->over) {
    // `NoHole` is tested too, because a new round may start on the same hole number as the last
    // one.
    if (c.opening_state == OpeningState::NoHole || round->hole != c.last_hole) {
      c.last_hole = round->hole;
      c.opening_state = OpeningState::Pending;
    }
  }
  if (c.opening_state == OpeningState::Pending) {
    // Joining a hole after its first stroke skips the opening line, yet the opening still counts
    // as done.
    if (current_ball(*round).strokes == 0) c.propose(now, opening_key(hole_par(*round)), 20, 2.0, 8.0);
    c.opening_state = OpeningState::Done;
  }

  // 4. replay
  const std::uint32_t pending = c.replay_pending;
  // The note is good for one frame only. It leads to a proposal if the strokes fell below the
  // noted count or no shot is in progress.
  c.replay_pending = 0;
  if (pending == 1 && (current_ball(*round).strokes < static_cast<std::int64_t>(c.replay_strokes) || !shots->flight)) {
    c.propose(now, "quorvane", 60, 0.3, 4.0);
  }

  // 5. finished shots
  for (const ShotFinished& shot : finished.read()) on_shot(c, r, sfx, now, shot, *round, practice);

  // 6. round events
  for (const CommentaryEvent& entry : taken) on_event(c, r, sfx, now, entry);

  // 7. the voice
  if (line_plays) {
    voice->active = true;
  } else {
    const bool had = c.voice_entity.has_value();
    c.voice_entity.reset();
    // The line has just ended. `FollowUp` keeps `voice->active` true through the 0.25 s gap, so
    // the flag does not drop between a line and its reply.
    if (had && c.state == VoiceState::Speaking) {
      c.state = VoiceState::FollowUp;
      c.next_at = now + 0.25;
    }
    voice->active = c.state != VoiceState::Idle;
  }

  // 8.
  std::erase_if(c.candidates, [now](const Candidate& cand) { return cand.expires_at <= now; });

  // 9.
  const float gain = settings->volume * settings->sound.voice;
  // Written as a negation so that a NaN volume also counts as silence.
  if (!(gain > 0.0f) || !settings->sound.commentary || c.lines.empty()) {
    c.candidates.clear();
    c.state = VoiceState::Idle;
    return;
  }
  // 10.
  if (line_plays) return;

  switch (c.state) {
    case VoiceState::Idle: {
      const auto taken_candidate = take_candidate(c, now, ball_in_flight(*shots));
      if (!taken_candidate) return;
      if (const auto line = choose_line(c, taken_candidate->key, r)) {
        play_line(commands, c, *line, gain, now);
      } else {
        // The candidate has already been taken from the list, so a situation without a recording
        // is dropped, not retried.
        audio::audio_log(common::format("[commentaire] {} : aucune réplique enregistrée", taken_candidate->key));
      }
      return;
    }
    // A reply does not go through `take_candidate`, so neither the spacing between lines, the
    // quiet time nor a ball in flight delays it.
    case VoiceState::FollowUp:
      if (now >= c.next_at) {
        c.state = VoiceState::Idle;
        play_line(commands, c, c.next_line, gain, now);
      }
      return;
    case VoiceState::Speaking:
      return;
  }
}

void CommentaryPlugin::build(engine::App& app) {
  using namespace engine;
  app.init_resource<Commentary>();
  app.init_resource<CommentaryEvents>();
  app.add_systems(Startup, load_commentary);
  // The stroke count must be read before the actions can change it, or the comparison in step 4
  // would have nothing to compare.
  app.add_systems(Update, SystemConfig(peek_quorvane).before(play::run_actions));
  app.add_systems(Update, SystemConfig(commentary).after(play::animate_shot).before(audio::play_sounds));
}

}  // namespace quorvane::commentary
