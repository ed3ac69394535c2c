/*
 * Decides which moves of an online game count, so that peers applying the same log entries reach
 * the same round. judge_move filters senders whose moves are ignored, accept_remote_move checks an
 * entry against the turn, the owners and the sequence number, and replay_sync_log runs a whole
 * received log through both. own_action_refusal applies the same permission test to the local
 * player's action and explains a refusal. The rest prepares a game: the player and owner lists,
 * the local copy of the course and its fingerprint. owners[i] is the peer playing player i, and
 * game.seq is the number the next move must carry.
 */
#include "quorvane/online/authority.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "common/fnv.hpp"
#include "common/format.hpp"
#include "common/unicode_space.hpp"
#include "quorvane/course/summary.hpp"
#include "quorvane/online/bounds.hpp"
#include "quorvane/online/text.hpp"
#include "quorvane/rules/shot_end.hpp"
#include "vask/files.hpp"

namespace quorvane::online {
namespace {

bool contains(std::span<const PeerId> ids, PeerId id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// One peer can own several players, so the whole list is searched.
void replace_owner(std::vector<PeerId>& owners, PeerId from, PeerId to) {
  for (auto& o : owners) {
    if (o == from) o = to;
  }
}

MoveOutcome refuse(const char* text) { return MoveOutcome{MoveOutcome::Refused{text}}; }

// The permission test shared by remote moves and the local player's own. It looks only at who
// sends the action and at the drop's bounds; whether the round accepts it is left to the
// ApplyAction callback.
bool action_allowed(const OnlineGame& game, const RoundRes& round, PeerId sender, const GameAction& action) {
  const std::size_t p = round.player;
  // A player index beyond the owner list has no owner, so actions reserved for the owner are
  // refused.
  const std::optional<PeerId> owner = p < game.owners.size() ? std::optional(game.owners[p]) : std::nullopt;
  const bool is_owner = owner && *owner == sender;
  // The turn may already have passed to someone else, so the right to take a shot back follows
  // last_mover, not the current owner. It ends with the round.
  const bool is_last_mover = !round.over && game.last_mover && *game.last_mover == sender;
  return std::visit(
      [&](const auto& a) -> bool {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, action::Quorvane> || std::is_same_v<T, action::Rehit>) {
          return is_last_mover;
        } else if constexpr (std::is_same_v<T, action::PickUp>) {
          return is_owner;
        } else if constexpr (std::is_same_v<T, action::Concede>) {
          // Conceding is open to a peer who owns at least one player, whoever's turn it is.
          return contains(game.owners, sender);
        } else if constexpr (std::is_same_v<T, action::Choose>) {
          if (!round.pending_choice) return false;
          const std::size_t team = round.pending_choice->team;
          if (team >= round.teams.size()) return false;
          // Owning one member of the choosing team is enough; it need not be the current player.
          for (std::size_t member : round.teams[team].members) {
            if (member < game.owners.size() && game.owners[member] == sender) return true;
          }
          return false;
        } else {
          // Penalties 0, 1 and 2 pass.
          return is_owner && a.penalty < 3 && drop_pos_ok(a.pos);
        }
      },
      action);
}

// What the player of this game reads when the move rules refuse its action.
std::string action_refusal_text(const RoundRes& round, const GameAction& action) {
  // Follows the branches of action_allowed and assumes that it has just refused; a rule changed
  // there needs its text changed here.
  return std::visit(
      [&](const auto& a) -> std::string {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, action::Quorvane>) {
          if (round.over) return "Partie terminée : plus de mulligan en ligne";
          return "Seul le joueur qui vient de jouer peut demander un mulligan";
        } else if constexpr (std::is_same_v<T, action::Rehit>) {
          if (round.over) return "Partie terminée : plus de coup à rejouer";
          return "Seul le joueur qui vient de jouer peut rejouer son coup";
        } else if constexpr (std::is_same_v<T, action::PickUp>) {
          return "Ce joueur n'est pas le vôtre : vous ne pouvez pas ramasser sa balle";
        } else if constexpr (std::is_same_v<T, action::Concede>) {
          return "Vous ne jouez aucun joueur de la partie : vous ne pouvez pas concéder de putt";
        } else if constexpr (std::is_same_v<T, action::Choose>) {
          if (!round.pending_choice) return "Aucune balle à choisir maintenant";
          const std::size_t team = round.pending_choice->team;
          if (team < round.teams.size()) {
            return common::format("Le choix de la balle revient à {}", round.teams[team].name);
          }
          return "Le choix de la balle revient à l'autre équipe";
        } else {
          // Bounds come first, so an owner with a bad position isn't told that the player belongs
          // to someone else.
          if (!drop_pos_ok(a.pos) || a.penalty >= 3) return "Drop refusé : hors limites";
          return "Ce joueur n'est pas le vôtre : vous ne pouvez pas dropper sa balle";
        }
      },
      action);
}

}  // namespace

// Returns nothing when the action may go ahead, otherwise the text to show. The real round is
// untouched, since the action is tried on a copy.
std::optional<std::string> own_action_refusal(const OnlineGame& game, const RoundRes& round, PeerId me,
                                              const GameAction& action, const ApplyAction& apply) {
  if (!action_allowed(game, round, me, action)) return action_refusal_text(round, action);
  // The round's own refusal, tried on a copy: its texts are those of an
  // offline round.
  RoundRes trial = round;
  Toasts said;
  // An empty callback counts as a refusal and ends with the general text below.
  if (apply && apply(trial, action, said)) return std::nullopt;
  std::string text;
  // Joins several toasts into one line, as in "a ; b".
  for (const Toast& t : said.list) text += (text.empty() ? "" : " ; ") + t.text;
  if (text.empty()) text = "Action impossible pour le moment";
  return text;
}

// Builds the seats in the order of net.peers, and within a peer in the order of its list. The two
// returned vectors grow together, so the same index names a player and its owner. A remote peer
// whose players haven't been received contributes none.
std::pair<std::vector<PlayerSetup>, std::vector<PeerId>> start_players(const Net& net,
                                                                       std::span<const PlayerSetup> local_players) {
  std::vector<PlayerSetup> players;
  std::vector<PeerId> owners;
  for (const auto& peer : net.peers) {
    std::span<const PlayerSetup> list;
    if (peer.id == net.my_id) {
      list = local_players;
    } else if (auto it = net.remote_players.find(peer.id); it != net.remote_players.end()) {
      list = std::span(it->second).first(std::min(it->second.size(), max_online_players));
    }
    std::uint64_t index = 0;
    for (const auto& p : list) {
      if (is_blank(p.name)) continue;
      // Counts only named players of this peer, including those that no longer fit. Team choices
      // are looked up by this number, so counting blank names would shift them to the wrong
      // player.
      const std::uint64_t player_index = index++;
      if (players.size() >= max_online_players) continue;
      PlayerSetup copy = p;
      copy.name = clean_name(p.name, max_online_name_chars);
      copy.bag = sendable_bag(p.bag);
      // Without a chosen team, seats pair up in order: 0 and 1 are team 0, 2 and 3 are team 1. The
      // result is capped at 7.
      std::uint64_t team = players.size() / 2;
      if (auto t = net.teams.find({peer.id, player_index}); t != net.teams.end()) team = t->second;
      copy.team = std::min<std::uint64_t>(team, 7);
      players.push_back(std::move(copy));
      owners.push_back(peer.id);
    }
  }
  return {std::move(players), std::move(owners)};
}

// The checks for a shot run before anything is written, so a refused one leaves game and round as
// they were. An accepted shot is only returned as Play: the caller must carry it out on the round
// before judging the next entry.
MoveOutcome accept_remote_move(OnlineGame& game, RoundRes& round, const LogEntry& entry, Toasts& events,
                               const ApplyAction& apply) {
  const PeerId sender = entry.from;
  if (const auto* left = std::get_if<msg::Left>(&entry.msg.kind)) {
    // A handover of seats is not a move, so game.seq stays the same.
    replace_owner(game.owners, left->id, left->to);
    return MoveOutcome{MoveOutcome::Done{}};
  }
  if (const auto* re = std::get_if<msg::Reassign>(&entry.msg.kind)) {
    replace_owner(game.owners, re->owner, re->to);
    return MoveOutcome{MoveOutcome::Done{}};
  }
  if (const auto* shot = std::get_if<msg::Shot>(&entry.msg.kind)) {
    const std::size_t p = round.player;
    // Must match exactly. With game.seq at 5, a shot numbered 5 is taken and the count becomes 6;
    // a repeat of 5 or an early 7 is refused.
    if (shot->seq != game.seq) return refuse(refused_shot_text);
    // While a team still has to choose its ball, only the choice can move play on, so a shot is
    // refused.
    if (round.over || round.pending_choice) return refuse(refused_shot_text);
    if (shot->shot.hole != round.hole || shot->shot.player != p) return refuse(refused_shot_text);
    if (p >= game.owners.size() || game.owners[p] != sender) return refuse(refused_shot_text);
    if (!net_shot_valid(shot->shot)) return refuse(refused_shot_text);
    game.seq = shot->seq + 1;
    game.last_mover = sender;
    return MoveOutcome{MoveOutcome::Play{shot->shot}};
  }
  if (const auto* act = std::get_if<msg::Act>(&entry.msg.kind)) {
    if (act->seq != game.seq) return refuse(refused_seq_text);
    if (!action_allowed(game, round, sender, act->action)) return refuse(refused_action_text);
    // Collected apart, so that toasts of a refused action never reach the caller's events.
    Toasts produced;
    if (!apply || !apply(round, act->action, produced)) return refuse(refused_action_text);
    for (auto& t : produced.list) events.list.push_back(std::move(t));
    game.seq += 1;
    // A choice of ball is not a stroke, so the right to a mulligan or a rehit stays with the peer
    // who had it.
    if (!std::holds_alternative<action::Choose>(act->action)) game.last_mover = sender;
    return MoveOutcome{MoveOutcome::Done{}};
  }
  // Other kinds never reach the move rules; they change nothing.
  return refuse(refused_action_text);
}

Judged judge_move(OnlineGame& game, RoundRes& round, const LogEntry& entry, Toasts& events, const ApplyAction& apply) {
  Judged out;
  const bool move = std::holds_alternative<msg::Shot>(entry.msg.kind) || std::holds_alternative<msg::Act>(entry.msg.kind);
  // Leaves the outcome empty, which callers must tell apart from a refusal. Left and Reassign
  // still pass, because ownership must stay current even when their sender's moves are ignored.
  if (move && game.ignores(entry.from)) return out;
  out.outcome = accept_remote_move(game, round, entry, events, apply);
  if (std::holds_alternative<MoveOutcome::Refused>(out.outcome->kind)) {
    // Equality rather than >= reports the sender on the refusal that reaches the limit, not again
    // on later ones above it.
    out.newly_ignored = ++game.refused[entry.from] == max_refused_moves;
  }
  return out;
}

std::string ignored_line(const Net& net, PeerId sender) {
  return common::format("{} (id {}) : {} coups refusés, ses coups sont ignorés tant qu'il ne joue aucun joueur",
                        peer_name(net, sender), sender, max_refused_moves);
}

// Rebuilds the round from a received log. Round and game.seq must stand where the first entry was
// made, since each entry is judged against the state left by those before it.
void replay_sync_log(Net& net, RoundRes& round, const ApplyAction& apply) {
  if (!net.game) return;
  std::vector<LogEntry> log = std::move(net.game->log);
  // A moved-from vector has no guaranteed content, so it is emptied before accepted entries are
  // put back.
  net.game->log.clear();
  Toasts discarded;
  for (auto& entry : log) {
    const Judged judged = judge_move(*net.game, round, entry, discarded, apply);
    discarded.list.clear();
    if (judged.newly_ignored) net.log_lines.push_back(ignored_line(net, entry.from));
    // Ignored and refused entries are dropped, so the log keeps just the accepted ones, in order.
    if (!judged.outcome || std::holds_alternative<MoveOutcome::Refused>(judged.outcome->kind)) continue;
    // Only the shot's end is applied, without playing its flight. This has to happen before the
    // next entry, whose hole and player are checked against the round.
    if (auto* play = std::get_if<MoveOutcome::Play>(&judged.outcome->kind)) (void)apply_shot_end(round, play->shot.end);
    net.game->log.push_back(std::move(entry));
  }
}

// Gives seats whose owner isn't present to the fallback peer, so that no player is left without
// someone to play it.
void remap_absent_owners(std::vector<PeerId>& owners, std::span<const PeerId> present, PeerId fallback) {
  for (auto& o : owners) {
    if (!contains(present, o)) o = fallback;
  }
}

bool drop_pos_ok(const ballflight::Point3& pos) {
  // The finite test rejects NaN and infinities, and the limit itself is already out: 999,999
  // passes, 1,000,000 doesn't.
  return std::all_of(pos.begin(), pos.end(), [](double c) { return std::isfinite(c) && std::fabs(c) < 1'000'000.0; });
}

std::uint64_t course_fingerprint(const std::filesystem::path& folder) {
  // Read as binary so that no line-ending conversion changes the hash between platforms. Only
  // course.json is covered, and 0 means it couldn't be read.
  std::ifstream in(folder / "course.json", std::ios::binary);
  if (!in) return 0;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return 0;
  return common::fnv1a64(bytes);
}

// A course with the same name and fingerprint wins at once and is returned with true. Otherwise
// the first one with the same name is returned with false, so the caller can tell that its
// contents differ.
std::optional<LocalCourse> find_local_course(std::span<const std::filesystem::path> roots, const StartMsg& start) {
  std::optional<LocalCourse> remembered;
  for (const auto& entry : course::read_course_info(roots)) {
    auto package = vask::load_package(entry.folder);
    if (!package || package->course.name != start.course) continue;
    if (course_fingerprint(entry.folder) == start.fingerprint) return LocalCourse{entry.folder, true};
    if (!remembered) remembered = LocalCourse{entry.folder, false};
  }
  return remembered;
}

// Shortens a course name that repeats its facility: "Lakeside — North" at facility "Lakeside"
// becomes "North". Returns nothing when there is no facility, the name doesn't start with it, or
// nothing is left after it.
std::optional<std::string> strip_golf_prefix(const vask::CourseInfo& info) {
  if (!info.facility_name) return std::nullopt;
  std::string_view rest = info.name;
  if (!rest.starts_with(*info.facility_name)) return std::nullopt;
  rest.remove_prefix(info.facility_name->size());
  // The dash takes three bytes in UTF-8, so it is matched and removed as a string, not as a single
  // character.
  constexpr std::string_view em_dash = "\xE2\x80\x94";
  for (;;) {
    if (!rest.empty() && (rest.front() == ' ' || rest.front() == '-' || rest.front() == ':')) {
      rest.remove_prefix(1);
    } else if (rest.starts_with(em_dash)) {
      rest.remove_prefix(em_dash.size());
    } else {
      break;
    }
  }
  rest = common::trim(rest);
  if (rest.empty()) return std::nullopt;
  return std::string(rest);
}

}  // namespace quorvane::online
