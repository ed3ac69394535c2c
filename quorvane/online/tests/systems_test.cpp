/*
 * Drives the online session's systems without a network: taking over a host's start, polling the
 * room, playing queued moves and giving the shot pipeline its view. Moves enter by being pushed
 * onto net.queue, and messages leave through a fake link whose lines are read back. The Round
 * fixture joins one session, one round and one shot state, and its frame() runs process_moves once
 * over them, so a test decides what changes between frames. A move needs the number the game
 * expects, game->seq, and a sender allowed to make it; acceptance raises seq and adds the move to
 * the log, refusal does neither.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <fstream>
#include <unistd.h>

#include "quorvane/online/authority.hpp"
#include "quorvane/online/plugin.hpp"
#include "quorvane/online/systems.hpp"
#include "quorvane/online/tests/net_test_util.hpp"
#include "quorvane/online/tests/online_test_util.hpp"
#include "quorvane/play/actions.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"

namespace quorvane::online {
namespace {

using online::LogEntry;
using online::NetMsg;
using testing::net_player;

// ---- settings adoption and the online start ----------------------------------------

TEST(OnlineStart, AdoptsTheHostsRulesAndConditionsOnly) {
  // graphics, volume, relay and skill get different values on the two sides, so a field copied by
  // mistake shows up. They must survive joining, while the conditions of the round come from the
  // host.
  Settings mine;
  mine.graphics = GraphicsQuality::Low;
  mine.volume = 0.2f;
  mine.relay = "ws://192.168.1.5:7921";
  mine.metric = false;
  mine.skill = 0.5;
  Settings host;
  host.hour = 8.5f;
  host.wind_mps = 6.0;
  host.stimp = 12.5;
  host.pin_day = PinDay::Sunday;
  host.holes = HoleSelection::range(3, 7);
  host.elevation_override = 450.0;
  host.graphics = GraphicsQuality::Ultra;
  host.volume = 1.0f;
  host.relay = "wss://ailleurs";
  host.skill = 2.0;
  Settings out = mine;
  adopt_host_settings(out, host);
  EXPECT_EQ(out.hour, 8.5f);
  EXPECT_EQ(out.wind_mps, 6.0);
  EXPECT_EQ(out.stimp, 12.5);
  EXPECT_EQ(out.pin_day, PinDay::Sunday);
  EXPECT_EQ(out.holes, HoleSelection::range(3, 7));
  EXPECT_EQ(out.elevation_override, 450.0);
  EXPECT_EQ(out.graphics, GraphicsQuality::Low);
  EXPECT_EQ(out.volume, 0.2f);
  EXPECT_EQ(out.relay, "ws://192.168.1.5:7921");
  EXPECT_FALSE(out.metric);
  EXPECT_EQ(out.skill, 0.5);
}

// A host's values beyond what this game's pages offer are brought to the
// nearest end; a value that is not a number takes the default.
TEST(OnlineStart, HostValuesAreKeptInThePagesRanges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Settings host;
  host.stimp = 40.0;
  host.green_firmness = 9;
  host.fairway_firmness = 3;
  host.elevation_override = -200.0;
  host.temperature_c = nan;
  host.wind_mps = 1e9;
  host.wind_from_deg = -10.0;
  host.hour = 25.0f;
  host.clouds = std::numeric_limits<float>::infinity();
  host.curvature = 0.4;
  host.putt_forgiveness = 7;
  Settings out;
  // Traced: stimp 40 stops at 14, green_firmness 9 at 4, wind 1e9 at 15 and hour 25 at 20.5. A
  // wind direction of -10 becomes 0 and is not wrapped round to 350. Infinity counts as beyond the
  // upper end, so clouds becomes 1, and only NaN takes the default. fairway_firmness 3 and
  // curvature 0.4 are in range and pass unchanged.
  adopt_host_settings(out, host);
  EXPECT_EQ(out.stimp, 14.0);
  EXPECT_EQ(out.green_firmness, 4u);
  EXPECT_EQ(out.fairway_firmness, 3u);
  EXPECT_EQ(out.elevation_override, 0.0);
  EXPECT_EQ(out.temperature_c, Settings{}.temperature_c);
  EXPECT_EQ(out.wind_mps, 15.0);
  EXPECT_EQ(out.wind_from_deg, 0.0);
  EXPECT_EQ(out.hour, 20.5f);
  EXPECT_EQ(out.clouds, 1.0f);
  EXPECT_EQ(out.curvature, 0.4);
  EXPECT_EQ(out.putt_forgiveness, 2u);
  // elevation_override is empty by default. out still holds 0 from the first call, so this shows
  // that NaN clears an earlier value instead of leaving it.
  host.elevation_override = nan;
  adopt_host_settings(out, host);
  EXPECT_FALSE(out.elevation_override);
}

// Gives take_online_start a real folder to search and a start already received for the course Lac.
// No course exists after SetUp; each test writes the ones it needs, which decides whether the
// start's course is found, missing or different.
class OnlineStartCourses : public ::testing::Test {
 protected:
  std::filesystem::path root;
  online::Net net;
  Settings settings;
  PendingStart pending;
  Toasts toasts;
  CourseRoots roots;

  void SetUp() override {
    // The process id keeps simultaneous runs apart, and the removal clears what an interrupted run
    // with the same id left behind.
    root = std::filesystem::temp_directory_path() / ("online_start_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    roots.folders = {root};
    settings.graphics = GraphicsQuality::Low;
    settings.hour = 20.0f;
    online::StartMsg start = testing::sample_start(2, {1, 2});
    start.course = "Lac";
    start.settings.hour = 9.0f;
    start.settings.graphics = GraphicsQuality::Ultra;
    net.game = online::OnlineGame::from_start(start);
    net.start_pending = true;
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // Copies the sample course under another name and returns its folder. extra goes after the JSON,
  // which changes the file's bytes while the course data stays the same. Binary mode on both
  // streams keeps line endings as they are, so the bytes differ only where intended.
  std::filesystem::path course(const std::string& folder, const std::string& name, const std::string& extra = "") {
    const auto dir = root / folder;
    std::filesystem::create_directories(dir);
    std::ifstream in(std::filesystem::path(QUORVANE_SOURCE_DIR) / "vask/tests/data/trois-chenes/course.json",
                     std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string key = "\"name\": \"Golf des Trois Chênes\"";
    text.replace(text.find(key), key.size(), "\"name\": \"" + name + "\"");
    text += extra;
    std::ofstream(dir / "course.json", std::ios::binary) << text;
    return dir;
  }
};

TEST_F(OnlineStartCourses, MissingCourseNamesItAndKeepsTheStart) {
  course("a", "Autre");
  const Settings before = settings;
  EXPECT_FALSE(take_online_start(net, roots, settings, pending, toasts));
  EXPECT_EQ(net.status, "Le parcours « Lac » n'est pas sur ce PC.");
  ASSERT_EQ(toasts.list.size(), 1u);
  EXPECT_EQ(toasts.list[0].text, "Le parcours « Lac » n'est pas sur ce PC.");
  // Nothing was adopted, so the settings are untouched and no saved copy exists. start_pending is
  // cleared, which ends this attempt, while net.game is kept for another one.
  EXPECT_EQ(settings, before);
  EXPECT_TRUE(pending.empty());
  EXPECT_FALSE(net.start_pending);
  EXPECT_TRUE(net.game.has_value());
  EXPECT_FALSE(net.saved_settings.has_value());

  // The course generated meanwhile: joining again starts the round.
  const auto dir = course("b", "Lac");
  net.game->start.fingerprint = online::course_fingerprint(dir);
  net.start_pending = true;
  toasts.list.clear();
  EXPECT_TRUE(take_online_start(net, roots, settings, pending, toasts));
  EXPECT_TRUE(toasts.list.empty());
  EXPECT_EQ(pending.request, (PendingStart{PendingStart::OnlineFolder{dir}}).request);
  ASSERT_TRUE(net.saved_settings.has_value());
  // The copy was taken before the host's values went in: it has hour 20, while settings now has 9.
  EXPECT_EQ(*net.saved_settings, before);
  EXPECT_EQ(settings.hour, 9.0f);
  EXPECT_EQ(settings.graphics, GraphicsQuality::Low);
  EXPECT_EQ(settings.game, net.game->start.game);
}

TEST_F(OnlineStartCourses, DifferentFileWarnsAndStartsAnyway) {
  course("a", "Lac", " ");  // one byte more than the host's
  net.game->start.fingerprint = 12345;
  Settings saved_before = settings;
  saved_before.hour = 1.0f;
  // Replacing this copy could lose the player's own settings, because settings may already hold a
  // host's values when another start arrives. Hour 1 differs from both 20 and 9, which shows which
  // copy survived.
  net.saved_settings = saved_before;  // an earlier copy is kept
  EXPECT_TRUE(take_online_start(net, roots, settings, pending, toasts));
  ASSERT_EQ(toasts.list.size(), 1u);
  EXPECT_EQ(toasts.list[0].text, course_differs_text);
  EXPECT_EQ(net.saved_settings->hour, 1.0f);
}

TEST_F(OnlineStartCourses, SystemRequestsPlayingOnlyWhenAStartIsTaken) {
  using St = AppState;
  course("a", "Lac");
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  app.insert_state(St::Menu);
  // net is moved into the app, so the fixture's member must not be relied on after this; settings
  // and roots are copied.
  app.insert_resource(std::move(net));
  app.insert_resource(Settings(settings));
  app.insert_resource(CourseRoots(roots));
  app.init_resource<PendingStart>();
  app.init_resource<Toasts>();
  app.add_plugins(OnlinePlugin{});
  app.update();
  EXPECT_EQ(app.world().resource<engine::State<St>>().current, St::Menu);  // applied next frame
  app.update();
  EXPECT_EQ(app.world().resource<engine::State<St>>().current, St::Playing);
  EXPECT_FALSE(app.world().resource<PendingStart>().empty());
}

// ---- polling --------------------------------------------------------------------

std::size_t rosters(std::vector<std::string> lines) {
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("\"k\":\"roster\"") != std::string::npos;
  }));
}

TEST(OnlinePoll, RosterFollowsTheSetUpOnlyWhileWaitingInARoom) {
  online::Net net;
  auto sent = testing::online_fake_link(net);
  net.connected = true;
  net.room = "salon";
  Settings settings;
  settings.game.players = {net_player("Alice")};
  Toasts toasts;
  // The first poll finds no roster sent yet, sends one and remembers it in sent_roster, which
  // later polls compare against. take() empties the captured lines, so each count covers only the
  // poll before it.
  poll_session(net, settings, toasts);
  ASSERT_EQ(net.sent_roster.size(), 1u);
  EXPECT_EQ(rosters(sent.take()), 1u);
  poll_session(net, settings, toasts);
  EXPECT_EQ(rosters(sent.take()), 0u);  // unchanged: not sent again

  net.saved_settings = settings;  // an online start replaced the players
  settings.game.players = {net_player("Hôte 1"), net_player("Hôte 2")};
  // The player list differs from the one sent, so a comparison alone would send the host's players
  // as this member's own. The filled saved_settings holds it back.
  poll_session(net, settings, toasts);
  EXPECT_EQ(rosters(sent.take()), 0u);

  net.game = online::OnlineGame::from_start(testing::sample_start(1));
  // Clearing the saved copy leaves the game as the reason for silence. sent_roster keeps Alice,
  // since it changes with a sending and not with the settings.
  net.saved_settings.reset();
  settings.game.players = {net_player("Renommé")};
  poll_session(net, settings, toasts);
  EXPECT_EQ(rosters(sent.take()), 0u);
  EXPECT_EQ(net.sent_roster[0].name, "Alice");
}

// ---- playing the queued moves ---------------------------------------------------

struct Round {
  // Two players owned by members 10 and 20 on a two-hole round, with this game as member 10.
  // Everything is public so a test can change the flight, the pause or the link between frames.
  online::Net net;
  // Initialised from net, so it has to be declared after it: members are built in declaration
  // order.
  testing::SentLines sent = testing::online_fake_link(net);
  RoundRes round = testing::make_round(testing::holes_n(2),
                                       testing::setup_with(Format::StrokePlay, {net_player("A"), net_player("B")}));
  ShotState state;
  history::RoundLog log;
  Toasts toasts;
  int prepared = 0;

  Round() {
    net.connected = true;
    net.room = "salon";
    net.my_id = 10;
    net.game = online::OnlineGame::from_start(testing::sample_start(2, {10, 20}));
    net.game->active = true;
  }
  // Tells whose move it is at this moment. Read it again after an accepted move, as the turn may
  // have passed. at() throws if the round's player has no owner entry.
  online::PeerId owner_now() const { return net.game->owners.at(round.player); }
  void queue_shot(std::uint32_t seq, online::PeerId from) {
    // The hole and player are those at queueing time, so shots queued in a row all describe the
    // same turn.
    net.queue.push_back(LogEntry{from, NetMsg{online::msg::Shot{seq, testing::online_shot(round.hole, round.player)}}});
  }
  void queue_act(std::uint32_t seq, online::PeerId from, GameAction a) {
    net.queue.push_back(LogEntry{from, NetMsg{online::msg::Act{seq, a}}});
  }
  void frame() {
    process_moves(net, round, state, log, toasts, [this] { ++prepared; });
  }
};

TEST(OnlineProcess, OneShotStartsPerRestAndPause) {
  Round r;
  const online::PeerId owner = r.owner_now();
  r.queue_shot(0, owner);
  r.queue_shot(1, owner);
  r.queue_shot(2, owner);
  // Three shots with consecutive numbers wait, yet one frame takes just the first: seq goes from 0
  // to 1, and the rest are held until both the flight and the pause are over.
  r.frame();
  ASSERT_TRUE(r.state.flight.has_value());
  EXPECT_EQ(r.net.queue.size(), 2u);
  EXPECT_EQ(r.net.game->seq, 1u);
  EXPECT_EQ(r.state.flight->shot.player, r.round.players[r.round.player].name);
  EXPECT_EQ(r.state.flight->clock, 0.0);
  r.frame();
  EXPECT_EQ(r.net.queue.size(), 2u);  // the first is still flying
  r.state.flight.reset();
  r.state.pause = 0.5f;
  r.frame();
  EXPECT_EQ(r.net.queue.size(), 2u);  // the pause runs
  r.state.pause = 0.0f;
  r.frame();
  EXPECT_TRUE(r.state.flight.has_value());
  EXPECT_EQ(r.net.queue.size(), 1u);
}

TEST(OnlineProcess, ActionsApplyTogetherAndKeepTheLogInStep) {
  Round r;
  // An open last shot gives the log something to close. A pick-up must close it without adding or
  // removing an entry.
  r.log.last_shot_open = true;
  r.log.shots.resize(1);
  const online::PeerId first = r.owner_now();
  r.queue_act(0, first, action::PickUp{});
  r.frame();
  ASSERT_TRUE(r.net.queue.empty());
  const online::PeerId second = r.owner_now();
  r.queue_act(1, second, action::PickUp{});
  // The sender is a guess at who plays after the second pick-up, made before that move is applied.
  // A wrong guess is refused but still leaves the queue, which is why seq and prepared are checked
  // as at least 2.
  r.queue_act(2, r.owner_now() == second ? first : r.owner_now(), action::PickUp{});
  r.frame();
  EXPECT_TRUE(r.net.queue.empty());
  EXPECT_FALSE(r.state.flight.has_value());
  EXPECT_FALSE(r.log.last_shot_open);
  EXPECT_EQ(r.log.shots.size(), 1u);
  EXPECT_GE(r.net.game->seq, 2u);
  EXPECT_GE(r.prepared, 2);
}

TEST(OnlineProcess, RefusalsShowOnlyOnTheSender) {
  Round r;
  const online::PeerId owner = r.owner_now();
  // Who starts decides whether other is this game's own member, and only then does the first
  // refusal show a toast. Making other the local member afterwards covers the toast in either
  // case.
  const online::PeerId other = owner == 10 ? 20 : 10;
  r.queue_shot(0, other);  // not the owner of the player to play
  r.frame();
  EXPECT_FALSE(r.state.flight.has_value());
  if (other == r.net.my_id) {
    ASSERT_EQ(r.toasts.list.size(), 1u);
    EXPECT_EQ(r.toasts.list[0].text, online::refused_shot_text);
  } else {
    EXPECT_TRUE(r.toasts.list.empty());
  }
  r.toasts.list.clear();
  r.net.my_id = other;
  r.queue_shot(0, other);
  r.frame();
  ASSERT_EQ(r.toasts.list.size(), 1u);
  EXPECT_EQ(r.toasts.list[0].text, online::refused_shot_text);
}

// Only accepted moves enter the round's log; a member whose moves were
// refused eight times is ignored for the rest of the round, with one line
// for the game's log and no toast.
TEST(OnlineProcess, RefusedMovesStayOutOfTheLogAndTheirSenderIsIgnored) {
  Round r;
  const online::PeerId hostile = 30;
  // Member 30 owns no player, and the number is far from the expected 0. A refused move does not
  // end the frame, so all 201 moves are drained in one go.
  for (int i = 0; i < 200; ++i) r.queue_shot(999'999, hostile);
  r.queue_act(999'999, hostile, action::Concede{});
  r.frame();
  EXPECT_TRUE(r.net.queue.empty());
  EXPECT_TRUE(r.net.game->log.empty());
  EXPECT_EQ(r.net.game->seq, 0u);
  EXPECT_TRUE(r.toasts.list.empty());
  EXPECT_TRUE(r.net.game->ignores(hostile));
  // The count stops at the limit: later moves from this member are dropped without being counted.
  EXPECT_EQ(r.net.game->refused[hostile], online::max_refused_moves);
  ASSERT_EQ(r.net.log_lines.size(), 1u);
  EXPECT_NE(r.net.log_lines[0].find("client 30"), std::string::npos);

  // The owner's shot is played and logged; a refused honest move is not
  // logged either, and its sender is not ignored.
  const online::PeerId owner = r.owner_now();
  // Number 5 is refused because 0 is expected, and the 0 behind it is still played in the same
  // frame.
  r.queue_shot(5, owner);
  r.queue_shot(0, owner);
  r.frame();
  ASSERT_TRUE(r.state.flight.has_value());
  ASSERT_EQ(r.net.game->log.size(), 1u);
  EXPECT_EQ(r.net.game->log[0].from, owner);
  EXPECT_FALSE(r.net.game->ignores(owner));

  // A late joiner's replay keeps the accepted moves only.
  online::Net late;
  late.game = online::OnlineGame::from_start(testing::sample_start(2, {10, 20}));
  // The received log opens with a move the rules refuse. Replaying judges the entries against a
  // fresh round, drops that one and ends with seq 1, like the game that was there from the start.
  late.game->log = {LogEntry{hostile, NetMsg{online::msg::Shot{999'999, testing::online_shot(0, 0)}}},
                    r.net.game->log[0]};
  RoundRes round = testing::make_round(testing::holes_n(2),
                                       testing::setup_with(Format::StrokePlay, {net_player("A"), net_player("B")}));
  online::replay_sync_log(late, round, apply_game_action);
  EXPECT_EQ(late.game->log, r.net.game->log);
  EXPECT_EQ(late.game->seq, 1u);
}

// Counts of refused moves differ from game to game (a late joiner starts
// with none): they silence only a member whose moves the rules refuse on
// every game anyway. An owner refused again and again is still judged, and
// plays its turn here as on a late joiner; a silenced member handed a player
// plays too; this game's own silenced move is told.
TEST(OnlineProcess, OnlyAMemberWhoseMovesEveryGameRefusesIsIgnored) {
  Round r;
  const online::PeerId owner = r.owner_now();
  for (int i = 0; i < 12; ++i) r.queue_shot(999'999, owner);
  r.frame();
  EXPECT_EQ(r.net.game->refused[owner], 12u);
  EXPECT_FALSE(r.net.game->ignores(owner));
  r.queue_shot(0, owner);
  r.frame();
  ASSERT_TRUE(r.state.flight.has_value());
  EXPECT_EQ(r.net.game->seq, 1u);

  online::Net late;
  late.game = online::OnlineGame::from_start(testing::sample_start(2, {10, 20}));
  // The twelve refused moves are not in this log, so the replay knows nothing of them and still
  // reaches the same seq.
  late.game->log = r.net.game->log;
  RoundRes round = testing::make_round(testing::holes_n(2),
                                       testing::setup_with(Format::StrokePlay, {net_player("A"), net_player("B")}));
  online::replay_sync_log(late, round, apply_game_action);
  EXPECT_EQ(late.game->seq, r.net.game->seq);

  // Member 30 owns nothing: silenced after eight, until the host hands it
  // a player.
  r.state.flight.reset();
  r.net.my_id = 30;
  for (int i = 0; i < 9; ++i) r.queue_act(999'999, 30, action::Concede{});
  r.toasts.list.clear();
  r.frame();
  EXPECT_TRUE(r.net.game->ignores(30));
  EXPECT_EQ(r.net.game->refused[30], online::max_refused_moves);
  // Eight moves are judged and refused; the ninth is dropped, and its toast says that this
  // member's moves are now ignored.
  ASSERT_EQ(r.toasts.list.size(), 9u);
  EXPECT_EQ(r.toasts.list[0].text, online::refused_seq_text);
  EXPECT_EQ(r.toasts.list[8].text, online::own_moves_ignored_text);
  // Queue order matters: the handover must be applied before the shot from 30 is judged. It uses
  // up no number, so the shot still carries 1 and seq ends at 2.
  r.net.queue.push_back(LogEntry{10, NetMsg{online::msg::Reassign{r.owner_now(), 30}}});
  r.queue_shot(1, 30);
  r.frame();
  EXPECT_FALSE(r.net.game->ignores(30));
  EXPECT_TRUE(r.state.flight.has_value());
  EXPECT_EQ(r.net.game->seq, 2u);
}

TEST(OnlineProcess, NothingHappensOutsideAnActiveGame) {
  Round r;
  r.queue_shot(0, r.owner_now());
  // Each condition is switched off alone. The shot stays queued and is neither played nor refused
  // meanwhile.
  r.net.game->active = false;
  r.frame();
  r.net.game->active = true;
  r.net.connected = false;
  r.frame();
  EXPECT_EQ(r.net.queue.size(), 1u);
  EXPECT_FALSE(r.state.flight.has_value());
}

TEST(OnlineProcess, FinishedFollowsTheRound) {
  Round r;
  r.round.over = true;
  r.frame();
  EXPECT_TRUE(r.net.game->finished);
}

// ---- the received shot ----------------------------------------------------------

TEST(OnlineShot, FlightFromRecord) {
  RoundRes round = testing::make_round(testing::holes_n(1), testing::setup_with(Format::StrokePlay, {net_player("Zoé")}));
  online::NetShot s = testing::online_shot(0, 0);
  s.device = "Radar";
  s.carry_lm = 131.0;
  Flight f = flight_from_net_shot(s, round);
  EXPECT_EQ(f.result.end, ballflight::SimEnd::Rest);
  ASSERT_EQ(f.result.trajectory.size(), 3u);
  EXPECT_EQ(f.result.trajectory.back().y, 150.0);  // last point moved to the final position
  // 0.2 is not exact in float, so equality with the double shows that the last point was
  // overwritten from final_pos. Keeping the stored float point would leave the ball slightly off
  // its resting place.
  EXPECT_EQ(f.result.trajectory.back().z, 0.2);
  EXPECT_EQ(f.result.trajectory.back().phase, 2);
  EXPECT_EQ(f.result.trajectory[1].y, 60.0);
  ASSERT_TRUE(f.result.first_landing.has_value());
  EXPECT_EQ(f.result.first_landing->y, 130.0);
  EXPECT_EQ(f.result.carry, 130.0);
  EXPECT_EQ(f.result.descent_deg, 40.0);
  EXPECT_EQ(f.end, s.end);
  EXPECT_EQ(f.end_text, "sur le fairway");
  EXPECT_EQ(f.from, s.from);
  EXPECT_EQ(f.shot.player, "Zoé");
  EXPECT_EQ(f.shot.launch.ball_speed, 40.0);
  EXPECT_EQ(f.shot.club, 13u);  // I7
  ASSERT_TRUE(f.shot.lm.has_value());
  EXPECT_EQ(f.shot.lm->device, "Radar");
  EXPECT_EQ(f.shot.lm->carry_lm, 131.0);
  EXPECT_FALSE(f.landed);

  struct Case {
    ShotEnd end;
    std::optional<ballflight::Point3> water;
    ballflight::SimEnd kind;
    double end_y;
  };
  // For water the simulated end is the water entry, 120, and not the 100 held by WaterEnd. The
  // other ends use the final position, 150.
  const std::vector<Case> cases = {
      {ballflight::HoledEnd{}, std::nullopt, ballflight::SimEnd::Holed, 150.0},
      {ballflight::WaterEnd{{0.0, 100.0, 0.0}, ballflight::Lie::Rough}, ballflight::Point3{0.0, 120.0, 0.0},
       ballflight::SimEnd::Water, 120.0},
      {ballflight::OutOfBoundsEnd{}, std::nullopt, ballflight::SimEnd::OutOfBounds, 150.0},
  };
  for (const auto& c : cases) {
    s.end = c.end;
    // Set even when empty, because s is reused and would keep the previous case's water point.
    s.water_entry = c.water;
    const Flight g = flight_from_net_shot(s, round);
    EXPECT_EQ(g.result.end, c.kind);
    EXPECT_EQ(g.result.end_point.y, c.end_y);
  }
}

TEST(OnlineShot, LaunchRecordRoundTrip) {
  ShotInfo info;
  info.player = "Léa";
  info.launch = {55.0, 12.0, -1.5, 2800.0, 3.0};
  // LaunchMonitorData and LmDetails hold the device and the carry in a different order, so the
  // conversion has to go member by member.
  info.lm = LaunchMonitorData{140.0, std::nullopt, "Radar"};
  info.carry = 150.0;
  info.total = 165.0;
  info.offline = -3.0;
  info.apex = 25.0;
  info.descent = 44.0;
  info.carry_raw = 148.0;
  info.putt = false;
  info.club = 9;
  const online::ShotLaunch l = shot_launch_from_info(info);
  EXPECT_EQ(l.player, "Léa");
  EXPECT_EQ(l.launch.ball_speed, 55.0);
  EXPECT_EQ(l.lm, (online::LmDetails{"Radar", 140.0}));
  EXPECT_EQ(l.offline, -3.0);
  EXPECT_EQ(l.carry_raw, 148.0);
  EXPECT_EQ(l.club, 9u);
  const ShotInfo back = shot_info_from_launch(l);
  EXPECT_EQ(back.player, info.player);
  EXPECT_EQ(back.launch.spin_axis, 3.0);
  EXPECT_EQ(back.lm->carry_lm, 140.0);
  EXPECT_EQ(back.descent, 44.0);
  EXPECT_EQ(back.club, 9u);
}

// ---- the shot pipeline's view -------------------------------------------------

TEST(OnlinePlayView, RefreshedFromTheSessionWithHooksThatSend) {
  PlayOnline view;
  // Without a session the view is marked as not running and send_shot is left unset, so a caller
  // has to check before using it.
  refresh_play_online(view, nullptr);
  EXPECT_FALSE(view.game_running);
  EXPECT_FALSE(view.send_shot);

  Round r;
  r.net.game->seq = 4;
  r.net.game->last_mover = 20;
  r.queue_act(4, 20, action::PickUp{});
  refresh_play_online(view, &r.net);
  EXPECT_TRUE(view.game_running);
  EXPECT_FALSE(view.awaiting_echo);
  EXPECT_EQ(view.moves_to_play, 1u);
  EXPECT_EQ(view.my_id, 10u);
  EXPECT_EQ(view.owners, (std::vector<std::uint64_t>{10, 20}));
  EXPECT_EQ(view.last_mover, 20u);
  EXPECT_EQ(view.move, 4u);

  r.net.queue.clear();
  // No value back means the action was sent. The number passed in is the one written as seq.
  EXPECT_EQ(view.send_action(4, GameAction{action::PickUp{}}, r.round), std::nullopt);
  auto lines = r.sent.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"k\":\"act\""), std::string::npos);
  EXPECT_NE(lines[0].find("\"seq\":4"), std::string::npos);

  // A locally simulated shot goes out as a shot record and holds new shots.
  ballflight::SimResult sim;
  sim.trajectory = {{0.0, 0.0, 0.0, 0.0, 0}, {2.0, 0.0, 100.0, 0.0, 2}};
  sim.final_position = {0.0, 100.0, 0.0};
  sim.carry = 90.0;
  ShotInfo info;
  info.player = "A";
  info.launch = {40.0, 15.0, 0.0, 5000.0, 0.0};
  info.club = 13;
  // Holds the addresses of sim and info, so both must outlive it, and the later change to sim is
  // seen through this same object.
  OnlineShot shot{0, 0, &sim, {0.0, 0.0, 0.0}, &info, ballflight::RestEnd{{0.0, 100.0, 0.0}, ballflight::Lie::Fairway},
                  "sur le fairway"};
  EXPECT_TRUE(view.send_shot(shot));
  EXPECT_TRUE(r.net.shot_pending);
  lines = r.sent.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"k\":\"shot\""), std::string::npos);
  EXPECT_NE(lines[0].find("\"club\":\"I7\""), std::string::npos);
  // The hook set shot_pending in the session at once; the view learns of it only through a
  // refresh.
  refresh_play_online(view, &r.net);
  EXPECT_TRUE(view.awaiting_echo);

  sim.final_position = {0.0, 5e6, 0.0};  // out of the record's bounds
  // Cleared first, so that a refused shot setting it again would be noticed. The coordinate of
  // 5,000,000 is over the record's limit of 1,000,000.
  r.net.shot_pending = false;
  EXPECT_FALSE(view.send_shot(shot));
  EXPECT_FALSE(r.net.shot_pending);
}

}  // namespace
}  // namespace quorvane::online

namespace quorvane::online {
namespace {

// A game never sends an action its own copy of the rules refuses: the
// player reads why, in French, and nothing goes to the room. The round's
// own refusals read as offline.
TEST(OnlinePlayView, ActionsTheRulesRefuseAreExplainedAndNotSent) {
  Round r;
  // Replaces the fixture's round with two teams, A and B against C and D. The game is replaced as
  // well, to give four players their owners, so active has to be set again.
  r.round = testing::make_round(testing::holes_n(1),
                                testing::setup_with(Format::Scramble, {testing::player("A", 0), testing::player("B", 0),
                                                                       testing::player("C", 1), testing::player("D", 1)}));
  r.net.game = online::OnlineGame::from_start(testing::sample_start(1, {10, 10, 20, 20}));
  r.net.game->active = true;
  r.round.pending_choice = PendingChoice{0, {TeamShot{testing::rest(150.0, testing::Lie::Fairway), 0},
                                             TeamShot{testing::rest(160.0, testing::Lie::Rough), 1}}};
  PlayOnline view;
  refresh_play_online(view, &r.net);
  Aim aim;
  Oc oc;
  const ClubTable clubs;
  Course course;
  auto run = [&](online::PeerId me, GameAction a) {
    // The view is not refreshed between cases and its my_id stays 10, so the differing refusals
    // come from the session that the hooks read when called.
    r.net.my_id = me;
    r.toasts.list.clear();
    ActionQueue queue{{a}};
    run_queued_actions(queue, r.round, aim, oc, r.toasts, r.log, course, clubs, &view);
    std::string said;
    for (const Toast& t : r.toasts.list) said += t.text;
    return std::pair{r.sent.take().size(), said};
  };
  struct Case {
    online::PeerId me;
    GameAction action;
    std::string said;  // empty: sent
  };
  // Member 10 owns A and B, 20 owns C and D, and 30 owns nobody. The pending choice belongs to
  // team 0, so 20 and 30 get the same refusal for it. It has tries 0 and 1, which rules out 5 and
  // lets the last case go out.
  const std::vector<Case> cases = {
      {20, action::Choose{0}, "Le choix de la balle revient à A & B"},
      {30, action::Choose{1}, "Le choix de la balle revient à A & B"},
      {30, action::Concede{}, "Vous ne jouez aucun joueur de la partie : vous ne pouvez pas concéder de putt"},
      {20, action::PickUp{}, "Ce joueur n'est pas le vôtre : vous ne pouvez pas ramasser sa balle"},
      {10, action::Quorvane{}, "Seul le joueur qui vient de jouer peut demander un mulligan"},
      {10, action::Drop{{1e7, 0.0, 0.0}, ballflight::Lie::Rough, 1}, "Drop refusé : hors limites"},
      {10, action::Choose{5}, "Action impossible pour le moment"},  // the round has no such try
      {10, action::Choose{1}, ""},
  };
  for (const Case& c : cases) {
    const auto [lines, said] = run(c.me, c.action);
    EXPECT_EQ(said, c.said) << c.me;
    EXPECT_EQ(lines, c.said.empty() ? 1u : 0u) << c.said;
  }
  // Allowed by the move rules, refused by the round: the round's own words.
  r.round.pending_choice.reset();
  // In the table above, the same action from 10 was refused for not having just played. With
  // last_mover set that check passes, and the refusal comes from the round.
  r.net.game->last_mover = 10;
  const auto [lines, said] = run(10, action::Quorvane{});
  EXPECT_EQ(lines, 0u);
  EXPECT_EQ(said, "Pas de mulligan disponible");
}

}  // namespace
}  // namespace quorvane::online
