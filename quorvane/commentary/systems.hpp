// The commentator on the engine: every frame the round's news becomes
// candidate situations, the crowd reacts, and when the voice is free the best
// candidate is voiced with one of its recorded lines. Also the loading of
// the script at start-up and the plugin that registers it all.
#pragma once

#include <cstddef>
#include <optional>

#include "engine/ecs.hpp"
#include "engine/gfx/audio_plugin.hpp"
#include "quorvane/audio/bank.hpp"
#include "quorvane/commentary/choice.hpp"
#include "quorvane/commentary/script.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/actions.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::commentary {

// Marker of the entity that plays a commentary line.
struct VoiceLine {};

// Starts the line: one non-positional one-shot at linear volume `gain`.
// A line with a follow-up leaves the voice Speaking; else Idle.
engine::Entity play_line(engine::Commands& commands, Commentary& commentary, std::size_t index, float gain,
                         double now);

// Start-up: loads the script and its recordings and replaces `Commentary`.
void load_commentary(engine::Commands commands);

// Notes a queued replay request (before the actions run).
void peek_quorvane(engine::OptRes<ActionQueue> queue, engine::OptRes<RoundRes> round,
                   engine::ResMut<Commentary> commentary);

// Whether a ball is in the air: a shot in progress, not a putt, whose
// playback has not reached its end.
bool ball_in_flight(const ShotState& shots);

void commentary(engine::Commands commands, engine::Res<engine::Time> time, engine::Res<Settings> settings,
                engine::OptRes<RoundRes> round, engine::OptRes<Mode> mode, engine::Res<ShotState> shots,
                engine::MessageReader<ShotFinished> finished, engine::ResMut<Commentary> commentary,
                engine::Res<CommentaryEvents> events, engine::ResMut<audio::AudioRng> rng,
                engine::ResMut<audio::VoiceActive> voice, engine::MessageWriter<PlaySfx> sfx,
                engine::Query<engine::Entity, engine::With<VoiceLine>> voice_lines);

// Registers `Commentary`, `CommentaryEvents` and the systems above. Add it
// after the sound plugin (which registers `AudioRng`, `VoiceActive` and
// `PlaySfx`).
struct CommentaryPlugin {
  void build(engine::App& app);
};

}  // namespace quorvane::commentary
