// The rules that keep the peers of an online round equal: who plays which
// player, which received move each peer accepts (move number and
// ownership), how a late joiner replays the host's log, and how the host's
// course is found among the local courses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "quorvane/online/msg.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/rules/actions.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "vask/package.hpp"

namespace quorvane::online {

// The verdict on a received move.
struct MoveOutcome {
  struct Play {
    NetShot shot;
  };
  struct Done {};
  struct Refused {
    std::string text;
  };
  std::variant<Play, Done, Refused> kind;
};

inline constexpr const char* refused_shot_text = "tir ignoré : ce n'était plus à ce joueur de jouer";
inline constexpr const char* refused_seq_text = "action ignorée : la partie a avancé entre-temps";
inline constexpr const char* refused_action_text = "action refusée";

// The round's action application: applies one action, appends the messages
// it produces to the list given and tells whether the action took effect
// (the in-round actions' own function has this form).
using ApplyAction = std::function<bool(RoundRes&, const GameAction&, Toasts&)>;

// The players of an online start in room order and, parallel, their owners.
std::pair<std::vector<PlayerSetup>, std::vector<PeerId>> start_players(const Net& net,
                                                                       std::span<const PlayerSetup> local_players);

// Judges one received move against the online game and the round; the
// messages of an accepted action go to `events`.
MoveOutcome accept_remote_move(OnlineGame& game, RoundRes& round, const LogEntry& entry, Toasts& events,
                               const ApplyAction& apply);

// A move as judged in a round: ignored (its sender is past its refused
// moves), or the verdict of `accept_remote_move`. A refusal is counted
// against its sender; `newly_ignored` is set on the refusal that makes the
// sender ignored.
struct Judged {
  std::optional<MoveOutcome> outcome;  // none: ignored
  bool newly_ignored = false;
};
Judged judge_move(OnlineGame& game, RoundRes& round, const LogEntry& entry, Toasts& events, const ApplyAction& apply);

// Why this game's own copy of the rules refuses an action it is about to
// send, in the words its player reads, or none: the move rules every game
// will judge it by, then what the round makes of it (the round's own texts,
// as offline). A refused action is never sent.
std::optional<std::string> own_action_refusal(const OnlineGame& game, const RoundRes& round, PeerId me,
                                              const GameAction& action, const ApplyAction& apply);

// The line for the game's log when a member starts being ignored.
std::string ignored_line(const Net& net, PeerId sender);

// Replays the online game's log on a round just built from its start
// record; the log keeps the accepted moves only.
void replay_sync_log(Net& net, RoundRes& round, const ApplyAction& apply);

// Every owner not among `present` becomes `fallback`.
void remap_absent_owners(std::vector<PeerId>& owners, std::span<const PeerId> present, PeerId fallback);

// Each coordinate finite and of magnitude below 1,000,000.
bool drop_pos_ok(const ballflight::Point3& pos);

// FNV-1a 64 of the folder's course.json; 0 when it cannot be read.
std::uint64_t course_fingerprint(const std::filesystem::path& folder);

struct LocalCourse {
  std::filesystem::path folder;
  bool same_file = false;
  friend bool operator==(const LocalCourse&, const LocalCourse&) = default;
};
// The first listed course named as the record's course whose fingerprint
// matches, else the first with that name (same_file false), else none.
std::optional<LocalCourse> find_local_course(std::span<const std::filesystem::path> roots,
                                             const StartMsg& start);

// The course's name without its facility's name in front.
std::optional<std::string> strip_golf_prefix(const vask::CourseInfo& info);

}  // namespace quorvane::online
