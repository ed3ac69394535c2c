// The spoken commentary's script: `voices/script.json` in the audio asset
// folder lists the recorded lines with the situation each fits; every line's
// recording is `<id>.ogg` beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/entity.hpp"
#include "json/error.hpp"
#include "quorvane/audio/bank.hpp"

namespace quorvane::commentary {

struct LineDef {
  std::string id;
  std::string situation;  // "reponse": played only as a follow-up
  std::string voice;
  std::string text;
  std::optional<std::string> next;
  friend bool operator==(const LineDef&, const LineDef&) = default;
};

struct ScriptFile {
  std::vector<LineDef> lines;
};

// Reads a whole script text; the JSON reader's error on failure.
json::Result<ScriptFile> read_script(std::string_view text);

struct Line {
  std::optional<std::size_t> next_index;
  std::string id;
  std::string situation;
  std::string voice;
  std::string text;
  std::optional<std::string> next;
  audio::SourceHandle sound;
};

struct Candidate {
  std::string key;
  double ready_at = 0.0;
  double expires_at = 0.0;
  std::uint8_t priority = 0;
};

enum class VoiceState : std::uint8_t { Idle, Speaking, FollowUp };
enum class OpeningState : std::uint8_t { Pending, Done, NoHole };

struct Commentary {
  std::vector<Line> lines;
  std::map<std::string, std::vector<std::size_t>, std::less<>> by_situation;
  std::map<std::string, std::vector<std::size_t>, std::less<>> recent;
  std::vector<Candidate> candidates;
  VoiceState state = VoiceState::Idle;
  std::size_t next_line = 0;
  double next_at = 0.0;
  std::optional<engine::Entity> voice_entity;
  double last_start = 0.0;
  double quiet_until = 0.0;
  std::size_t last_hole = 0;
  OpeningState opening_state = OpeningState::NoHole;
  std::uint32_t replay_pending = 0;
  std::uint32_t replay_strokes = 0;
  double practice_best = 0.0;
  std::uint32_t practice_shots = 0;

  // Adds a candidate ready at now + delay, valid for `window` seconds after.
  void propose(double now, std::string key, std::uint8_t priority, double delay, double window);
};

struct ScriptLoad {
  Commentary commentary;
  std::vector<std::string> log;  // "[commentaire] ..." lines, for the audio log
};

// Loads the script and recordings of `root`/voices (no root: no lines).
ScriptLoad load_script(const std::optional<std::filesystem::path>& root);

}  // namespace quorvane::commentary
