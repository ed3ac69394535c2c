/*
 * Checks how a received log entry becomes an accepted or refused move, and how a room's players,
 * owners and course are settled before a round. Most cases build a `Fixture`, which pairs a local
 * round with an online game, and pass entries through `accept_remote_move`. That step checks the
 * sender and the move, and advances the game's move number on acceptance. An accepted action is
 * applied through the callback, while an accepted shot is only handed back, so the caller must
 * apply its end to the round. The course cases write small packages to a scratch folder and search
 * them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "quorvane/online/authority.hpp"
#include "quorvane/online/tests/net_test_util.hpp"
#include "quorvane/rules/shot_end.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"
#include "vask/files.hpp"

namespace quorvane::online {
namespace {

using testing::net_player;

// The round's rules as the in-round actions apply them, enough for the move rules.
bool apply_for_test(RoundRes& round, const GameAction& action, Toasts& events) {
  // The result tells whether the round took the action. On false the move is refused and the move
  // number stays where it was.
  return std::visit(
      [&](const auto& a) -> bool {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, action::Quorvane>) {
          // The snapshot is stored in the round it restores, so it is taken out before the round
          // is overwritten. Without one there is nothing to undo and the action fails.
          auto before = round.undo.take();
          if (!before) return false;
          round = std::move(*before);
          push_toast(events, "Coup annulé");
          return true;
        } else if constexpr (std::is_same_v<T, action::Rehit>) {
          const bool ok = rehit_last_shot(round);
          if (ok) push_toast(events, "Coup rejoué (+1)");
          return ok;
        } else if constexpr (std::is_same_v<T, action::PickUp>) {
          pick_up(round);
          return true;
        } else if constexpr (std::is_same_v<T, action::Concede>) {
          concede_putt(round);
          return true;
        } else if constexpr (std::is_same_v<T, action::Choose>) {
          // The choice is made first and `pending_choice` is read after it. The action therefore
          // fails only when no text came back and a choice is still waiting.
          return !choose_team_shot(round, a.index).empty() || !round.pending_choice;
        } else {
          drop_ball(round, a.pos, a.lie, a.penalty);
          return true;
        }
      },
      action);
}

// The first peer listed becomes the host, so the list must not be empty.
Net room_of(std::vector<std::pair<PeerId, std::string>> peers, PeerId me) {
  Net net;
  net.my_id = me;
  for (auto& [id, name] : peers) net.peers.push_back({id, name});
  net.host_id = net.peers.front().id;
  return net;
}

// The list stops at eight players: peer 1 brings two (its blank name is dropped), peer 2 has sent
// no roster and brings none, and peer 3 gets the six places left for its seven.
TEST(NetAuthority, StartPlayersInRoomOrder) {
  Net net = room_of({{1, "A"}, {2, "B"}, {3, "C"}}, 1);
  std::vector<PlayerSetup> mine = {net_player("a1"), net_player("   "), net_player(std::string(30, 'x'))};
  std::vector<PlayerSetup> c_players;
  for (int i = 0; i < 7; ++i) c_players.push_back(net_player("c" + std::to_string(i)));
  // The literal is split because `\x010` would be read as one longer hex escape. The control
  // character has to vanish, which leaves "c0".
  c_players[0].name = "c\x01" "0";
  net.remote_players[3] = c_players;
  auto [players, owners] = start_players(net, mine);
  ASSERT_EQ(players.size(), 8u);
  EXPECT_EQ(owners, (std::vector<PeerId>{1, 1, 3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(players[0].name, "a1");
  EXPECT_EQ(players[1].name, std::string(24, 'x'));
  EXPECT_EQ(players[2].name, "c0");
  EXPECT_EQ(players[7].name, "c5");
  std::vector<std::uint64_t> teams;
  for (const auto& p : players) teams.push_back(p.team);
  EXPECT_EQ(teams, (std::vector<std::uint64_t>{0, 0, 1, 1, 2, 2, 3, 3}));

  // The keys are a peer and the index among its own kept players, not the position in the whole
  // list. {3, 1} is thus player 3 overall, and the 9 asked for player 4 comes out as 7, the
  // highest team.
  net.teams[{3, 1}] = 5;
  net.teams[{3, 2}] = 9;
  net.teams[{1, 1}] = 4;  // index 1 of this peer is the 30-character name (the blank one takes none)
  auto [p2, o2] = start_players(net, mine);
  EXPECT_EQ(p2[3].team, 5u);
  EXPECT_EQ(p2[4].team, 7u);
  EXPECT_EQ(p2[1].team, 4u);
}

// One round and one game that agree: player 0 belongs to peer 10 and player 1 to peer 20. The
// tests that choose the "other" peer rely on these two numbers.
struct Fixture {
  RoundRes round = testing::make_round(testing::holes_n(2), testing::setup_with(Format::StrokePlay,
                                                                                 {net_player("A"), net_player("B")}));
  OnlineGame game = OnlineGame::from_start(testing::sample_start(2, {10, 20}));
  Toasts events;

  // A shot that fits the round's current hole, so that a test can spoil one field and know what
  // caused the refusal.
  NetShot shot(std::size_t player) {
    NetShot s;
    s.hole = round.hole;
    s.player = player;
    s.end = ballflight::RestEnd{{0.0, 150.0, 0.0}, ballflight::Lie::Fairway};
    s.club = "DR";
    return s;
  }
  MoveOutcome move(PeerId from, NetMsg m) {
    return accept_remote_move(game, round, LogEntry{from, std::move(m)}, events, apply_for_test);
  }
  // Without an explicit number the action carries the game's current one; a test passes its own to
  // send a wrong number.
  MoveOutcome act(PeerId from, GameAction a, std::optional<std::uint32_t> seq = std::nullopt) {
    return move(from, NetMsg{msg::Act{seq.value_or(game.seq), a}});
  }
};

std::string refusal(const MoveOutcome& o) {
  const auto* r = std::get_if<MoveOutcome::Refused>(&o.kind);
  return r ? r->text : std::string();
}
bool played(const MoveOutcome& o) { return std::holds_alternative<MoveOutcome::Play>(o.kind); }
bool done(const MoveOutcome& o) { return std::holds_alternative<MoveOutcome::Done>(o.kind); }

TEST(NetAuthority, ShotsNeedTheMoveNumberTheTurnAndTheOwner) {
  Fixture f;
  const std::size_t p = f.round.player;
  const PeerId owner = f.game.owners[p];
  const PeerId other = owner == 10 ? 20 : 10;
  EXPECT_EQ(refusal(f.move(other, NetMsg{msg::Shot{0, f.shot(p)}})), refused_shot_text);
  EXPECT_EQ(refusal(f.move(owner, NetMsg{msg::Shot{0, f.shot(1 - p)}})), refused_shot_text);
  auto far = f.shot(p);
  far.from[0] = 2'000'000.0;
  EXPECT_EQ(refusal(f.move(owner, NetMsg{msg::Shot{0, far}})), refused_shot_text);
  auto wrong_hole = f.shot(p);
  wrong_hole.hole = 1;
  EXPECT_EQ(refusal(f.move(owner, NetMsg{msg::Shot{0, wrong_hole}})), refused_shot_text);
  EXPECT_EQ(f.game.seq, 0u);
  // Accepting does not play the shot, so the round still waits for the same player on the same
  // hole. When the shot is sent again, only its move number (0 against 1) is out of date.
  auto first = f.move(owner, NetMsg{msg::Shot{0, f.shot(p)}});
  ASSERT_TRUE(played(first));
  EXPECT_EQ(f.game.seq, 1u);
  EXPECT_EQ(f.game.last_mover, owner);
  // The same move number again (a second shot for move 0) is refused.
  EXPECT_EQ(refusal(f.move(owner, NetMsg{msg::Shot{0, f.shot(p)}})), refused_shot_text);
  EXPECT_EQ(f.game.seq, 1u);
}

TEST(NetAuthority, ActionsFollowTheirRules) {
  Fixture f;
  const std::size_t p = f.round.player;
  const PeerId owner = f.game.owners[p];
  const PeerId other = owner == 10 ? 20 : 10;
  // Undo before any accepted move, or by someone else than the last mover.
  EXPECT_EQ(refusal(f.act(owner, action::Quorvane{})), refused_action_text);
  // Wrong move number.
  EXPECT_EQ(refusal(f.act(owner, action::PickUp{}, 3)), refused_seq_text);
  // Concede from a peer owning nothing is refused; from any owner it goes ahead.
  EXPECT_EQ(refusal(f.act(99, action::Concede{})), refused_action_text);
  // This drop has a finite position but a penalty of 3; the next one has a penalty of 1 but an
  // infinite coordinate. Each is refused by itself.
  EXPECT_EQ(refusal(f.act(owner, action::Drop{{1, 2, 3}, ballflight::Lie::Rough, 3})), refused_action_text);
  EXPECT_EQ(refusal(f.act(owner, action::Drop{{std::numeric_limits<double>::infinity(), 2, 3}, ballflight::Lie::Rough, 1})),
            refused_action_text);
  EXPECT_EQ(refusal(f.act(other, action::PickUp{})), refused_action_text);
  EXPECT_EQ(f.game.seq, 0u);

  // A shot from the owner, then an undo from someone else is refused and from the mover accepted.
  ASSERT_TRUE(played(f.move(owner, NetMsg{msg::Shot{0, f.shot(p)}})));
  // The snapshot must be saved before the shot's end is applied, as it is what the undo brings
  // back. The test does both because accepting the shot does neither.
  save_undo(f.round);
  apply_shot_end(f.round, f.shot(p).end);
  EXPECT_EQ(refusal(f.act(other, action::Quorvane{})), refused_action_text);
  EXPECT_TRUE(done(f.act(owner, action::Quorvane{})));
  // An undo counts as a move of its own: the number goes from 1 to 2, not back to 0.
  EXPECT_EQ(f.game.seq, 2u);
  ASSERT_EQ(f.events.list.size(), 1u);
  EXPECT_EQ(f.events.list[0].text, "Coup annulé");
  // An action the round does not take is refused and does not advance.
  EXPECT_EQ(refusal(f.act(owner, action::Rehit{})), refused_action_text);
  EXPECT_EQ(f.game.seq, 2u);
  const PeerId now_owner = f.game.owners[f.round.player];
  EXPECT_TRUE(done(f.act(other == now_owner ? other : now_owner, action::Concede{})));
  EXPECT_EQ(f.game.seq, 3u);
}

TEST(NetAuthority, DeparturesAndReassignmentsMoveOwners) {
  Fixture f;
  // Peer 10 leaves and its players pass to peer 20. Departures and reassignments carry no move
  // number, so they leave both `seq` and the last mover untouched.
  EXPECT_TRUE(done(f.move(0, NetMsg{msg::Left{10, 20}})));
  EXPECT_EQ(f.game.owners, (std::vector<PeerId>{20, 20}));
  EXPECT_TRUE(done(f.move(0, NetMsg{msg::Left{77, 20}})));  // owns nothing
  EXPECT_TRUE(done(f.move(20, NetMsg{msg::Reassign{20, 30}})));
  EXPECT_EQ(f.game.owners, (std::vector<PeerId>{30, 30}));
  EXPECT_EQ(f.game.seq, 0u);
  EXPECT_FALSE(f.game.last_mover);

  std::vector<PeerId> owners = {1, 2, 3, 2};
  const std::vector<PeerId> present = {2, 5};
  // Peers 1 and 3 are not present, so their players go to peer 5; peer 2 is present and keeps both
  // of its own.
  remap_absent_owners(owners, present, 5);
  EXPECT_EQ(owners, (std::vector<PeerId>{5, 2, 5, 2}));
}

TEST(NetAuthority, LateJoinerReplaysTheLog) {
  // The host's round, played live.
  Fixture host;
  std::vector<LogEntry> log;
  for (int i = 0; i < 12; ++i) {
    if (host.round.over) break;
    const std::size_t p = host.round.player;
    LogEntry e{host.game.owners[p], NetMsg{msg::Shot{host.game.seq, host.shot(p)}}};
    // The end is set through a reference into the entry before it is logged, so the log and the
    // live round see the same shot. The ends cycle through a rest at 100, a rest at 200 and a
    // holed ball.
    auto& s = std::get<msg::Shot>(e.msg.kind).shot;
    s.end = (i % 3 == 2) ? ShotEnd{ballflight::HoledEnd{}} : ShotEnd{ballflight::RestEnd{{0, 100.0 * (i % 3 + 1), 0}, ballflight::Lie::Fairway}};
    log.push_back(e);
    auto o = accept_remote_move(host.game, host.round, e, host.events, apply_for_test);
    ASSERT_TRUE(played(o));
    apply_shot_end(host.round, std::get<MoveOutcome::Play>(o.kind).shot.end);
  }
  // Peer 99 owns no player, so the host refuses this entry, yet it stays in the log. The replay
  // must refuse it as well, or the move numbers after it would no longer match.
  LogEntry refused{99, NetMsg{msg::Act{host.game.seq, GameAction{action::PickUp{}}}}};
  log.push_back(refused);
  (void)accept_remote_move(host.game, host.round, refused, host.events, apply_for_test);
  const std::size_t p = host.round.player;
  LogEntry pick{host.game.owners[p], NetMsg{msg::Act{host.game.seq, GameAction{action::PickUp{}}}}};
  log.push_back(pick);
  ASSERT_TRUE(done(accept_remote_move(host.game, host.round, pick, host.events, apply_for_test)));

  Fixture late;
  Net net;
  net.game = OnlineGame::from_start(testing::sample_start(2, {10, 20}), log);
  // Here the test applies no shot ends itself: the replay has to do so for the late round to reach
  // the host's hole, player and scores.
  replay_sync_log(net, late.round, apply_for_test);
  EXPECT_EQ(net.game->seq, host.game.seq);
  EXPECT_EQ(net.game->last_mover, host.game.last_mover);
  EXPECT_EQ(net.game->owners, host.game.owners);
  EXPECT_EQ(late.round.hole, host.round.hole);
  EXPECT_EQ(late.round.player, host.round.player);
  EXPECT_EQ(late.round.players[0].scores, host.round.players[0].scores);
  EXPECT_EQ(late.round.players[1].strokes, host.round.players[1].strokes);
}

TEST(NetAuthority, DropPositions) {
  // The limit of one million is exclusive and holds for both signs. NaN is refused too.
  EXPECT_TRUE(drop_pos_ok({999'999.0, -999'999.0, 0.0}));
  EXPECT_FALSE(drop_pos_ok({1'000'000.0, 0.0, 0.0}));
  EXPECT_FALSE(drop_pos_ok({0.0, std::nan(""), 0.0}));
}

class NetCourses : public ::testing::Test {
 protected:
  std::filesystem::path root;
  void SetUp() override {
    // The process id keeps test programs running at the same time apart. Removing the folder first
    // clears what an earlier run with the same id may have left.
    root = std::filesystem::temp_directory_path() / ("net_courses_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  // Writes a package holding only a copy of the sample `course.json` under another name. `extra`
  // goes after the JSON text, so a single blank changes the fingerprint but not the course.
  std::filesystem::path course(const std::string& folder, const std::string& name, const std::string& extra = "") {
    const auto dir = root / folder;
    std::filesystem::create_directories(dir);
    std::ifstream in(std::filesystem::path(QUORVANE_SOURCE_DIR) / "vask/tests/data/trois-chenes/course.json",
                     std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string key = "\"name\": \"Golf des Trois Chênes\"";
    // The sample must contain this exact key text; otherwise `find` returns `npos` and `replace`
    // throws.
    text.replace(text.find(key), key.size(), "\"name\": \"" + name + "\"");
    text += extra;
    std::ofstream(dir / "course.json", std::ios::binary) << text;
    return dir;
  }
};

TEST_F(NetCourses, FingerprintIsFnvOfTheFileBytes) {
  const auto dir = course("a", "Lac");
  std::ifstream in(dir / "course.json", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::uint64_t h = 0xcbf29ce484222325ull;
  // Bytes are read as unsigned, since a negative `char` from an accented letter would be
  // sign-extended and spoil the hash.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  EXPECT_EQ(course_fingerprint(dir), h);
  EXPECT_EQ(course_fingerprint(root / "absent"), 0u);
}

TEST_F(NetCourses, FindsTheHostsCourseByNameThenFingerprint) {
  const auto first = course("a", "Lac", " ");
  const auto second = course("b", "Lac");
  course("c", "Autre");
  // Makes sure the trailing blank leaves the first package loadable, so that it is a real
  // candidate in the search below.
  ASSERT_TRUE(vask::load_package(first)) << vask::load_package(first).error().message();
  StartMsg start = testing::sample_start(1);
  start.course = "Lac";
  start.fingerprint = course_fingerprint(second);
  const std::vector<std::filesystem::path> roots = {root};
  EXPECT_EQ(find_local_course(roots, start), (LocalCourse{second, true}));
  // No package has this fingerprint, so the first one with the right name is taken and the flag
  // says that it differs. The name itself must match in case, as "lac" finds nothing.
  start.fingerprint = 1;
  EXPECT_EQ(find_local_course(roots, start), (LocalCourse{first, false}));
  start.course = "lac";
  EXPECT_EQ(find_local_course(roots, start), std::nullopt);
}

TEST(NetAuthority, StripGolfPrefix) {
  vask::CourseInfo info;
  info.name = "Golf du Lac — Parcours Rouge";
  EXPECT_EQ(strip_golf_prefix(info), std::nullopt);
  info.facility_name = "Golf du Lac";
  EXPECT_EQ(strip_golf_prefix(info), "Parcours Rouge");
  // Dashes, colons and blanks between the facility and the course name are dropped along with the
  // prefix. When nothing follows the prefix, or it is not at the very start, there is no short
  // name.
  info.name = "Golf du Lac - : Bleu ";
  EXPECT_EQ(strip_golf_prefix(info), "Bleu");
  info.name = "Golf du Lac";
  EXPECT_EQ(strip_golf_prefix(info), std::nullopt);
  info.name = "Le Golf du Lac";
  EXPECT_EQ(strip_golf_prefix(info), std::nullopt);
}

}  // namespace
}  // namespace quorvane::online
