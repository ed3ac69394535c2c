// The round history's engine system: each finished shot of a round on a
// course is logged, and the round is saved once it is over.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "engine/ecs.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/history/save.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/shot.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/shell/app_state.hpp"

namespace quorvane::inline history {

// What the history reads of a finished shot.
FinishedShot finished_shot_of(const ShotFinished& message);

// Logs each finished shot of a round on a course, then saves the round into
// `rounds_folder` once it is over. A failed save gives its French text.
std::expected<void, std::string> log_finished_shots(RoundLog& log, std::span<const ShotFinished* const> shots, const RoundRes& round,
                        const Course& course, Mode mode, std::uint64_t now, const std::filesystem::path& rounds_folder);

// The engine system: the rounds folder is "rounds" in the data folder; a
// failed save is told to the player in a toast.
void log_shots(engine::ResMut<RoundLog> log, engine::MessageReader<ShotFinished> shots, engine::Res<RoundRes> round,
               engine::Res<Course> course, engine::Res<Mode> mode, engine::OptResMut<Toasts> toasts);

}  // namespace quorvane::history
