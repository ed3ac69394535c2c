// The commentator on a headless app with a silent output: proposals from the
// hole start, shots and round events, the spacing and quiet rules, the voice
// and its follow-ups, the crowd and the duck flag.
#include <gtest/gtest.h>

#include "quorvane/audio/systems.hpp"
#include "quorvane/audio/tests/sys_test_util.hpp"
#include "quorvane/commentary/systems.hpp"

namespace quorvane::commentary {
namespace {

using namespace engine;

// Collects the sound messages into a resource, so that a test can inspect them after an update.
struct Heard {
  std::vector<PlaySfx> sfx;
};
void hear(MessageReader<PlaySfx> in, ResMut<Heard> out) {
  for (const auto& s : in.read()) out->sfx.push_back(s);
}

// Builds the lines by hand, without `load_script`. The order is part of the data: "b1" links to
// index 2, which must be "r1", and a test below expects "h1" at index 3.
Commentary scripted() {
  Commentary c;
  const auto wav = std::make_shared<const audio::AudioSource>(audio::encode_wav_mono16(std::vector<float>(4410, 0.0f)));
  auto line = [&](const char* id, const char* situation, std::optional<std::size_t> next = {}) {
    Line l;
    l.id = id;
    l.situation = situation;
    l.voice = "v";
    l.text = "t";
    l.next_index = next;
    l.sound = wav;
    c.lines.push_back(l);
    if (std::string_view(situation) != "reponse") c.by_situation[situation].push_back(c.lines.size() - 1);
  };
  line("d1", "debut_par4");
  line("b1", "birdie", 2);
  line("r1", "reponse");
  line("h1", "trou_en_un");
  line("e1", "eau");
  line("q1", "quorvane");
  return c;
}

// A fresh app for each test, with the resources inserted directly. Neither `peek_quorvane` nor the
// systems that run actions and animate shots are added here, so a test sets those states itself.
struct CommentaryTest : ::testing::Test {
  App app;
  void SetUp() override {
    testing::add_silent_audio(app);
    app.add_message<PlaySfx>().add_message<ShotFinished>();
    app.insert_resource(Settings{});
    app.insert_resource(testing::sound_round());
    app.insert_resource(Mode{});
    app.insert_resource(ShotState{});
    app.insert_resource(scripted());
    app.insert_resource(CommentaryEvents{});
    app.insert_resource(audio::AudioRng{31337});
    app.insert_resource(audio::VoiceActive{});
    app.insert_resource(Heard{});
    // Chained so that `hear` sees a crowd reaction in the same frame that wrote it.
    app.add_systems(Update, chain(commentary, hear));
  }
  Commentary& c() { return app.world().resource_mut<Commentary>(); }
  double now() { return app.world().resource<Time>().elapsed_seconds; }
  // Runs whole frames, so the clock may end slightly past `t`. The small margin keeps a rounding
  // error from adding one more frame.
  void run_until(double t) {
    while (now() < t - 1e-9) app.update();
  }
  bool voice_plays() {
    return c().voice_entity && app.world().query<Entity, With<VoiceLine>>().count() > 0;
  }
  // Stands in for the end of the recording: the next update no longer finds the entity. A line
  // must have been started first.
  void end_line() {
    app.world().despawn(*c().voice_entity);
  }
  void push(std::vector<RoundEvent> events) {
    push_commentary_events(app.world().resource<CommentaryEvents>(), events, app.world().resource<RoundRes>());
  }
  void finish_shot(ShotEnd end, Point3 final_pos, double total, bool putt = false, std::uint8_t club = 5) {
    ShotFinished f;
    f.end = std::move(end);
    f.final_pos = final_pos;
    f.from = {100.0, 20.0, 0.0};
    f.shot.total = total;
    f.shot.putt = putt;
    f.shot.club = club;
    app.world().resource_mut<Messages<ShotFinished>>().write(std::move(f));
  }
};

// The opening is proposed at about 0 with a delay of 2 and a window of 8, so it is ready from 2 to
// 10. Only the rule of the first six seconds holds it until 6.
TEST_F(CommentaryTest, HoleStartWaitsForTheFirstSixSecondsThenSpeaks) {
  app.update();
  ASSERT_EQ(c().candidates.size(), 1u);
  EXPECT_EQ(c().candidates[0].key, "debut_par4");
  EXPECT_EQ(c().opening_state, OpeningState::Done);
  run_until(5.95);
  EXPECT_FALSE(voice_plays());
  run_until(6.05);
  ASSERT_TRUE(voice_plays());
  // `VoiceActive` is set before a new line is started within the frame, so it turns true one
  // update later.
  app.update();
  EXPECT_TRUE(app.world().resource<audio::VoiceActive>().active);
  const Settings s;
  for (auto [p, l] : app.world().query<const PlaybackSettings, const VoiceLine>()) {
    EXPECT_FLOAT_EQ(p.volume, s.volume * s.sound.voice);
    EXPECT_EQ(p.mode, PlaybackMode::Once);
  }
  end_line();
  app.update();
  EXPECT_FALSE(app.world().resource<audio::VoiceActive>().active);
  EXPECT_TRUE(c().candidates.empty());
}

TEST_F(CommentaryTest, BirdieWithApplauseFollowUpAndQuietTime) {
  run_until(7.0);  // the opening line starts at 6 s
  end_line();
  // A holed approach (strokes 2 + 1 < par 4): applause, then quiet for 2.5 s.
  finish_shot(ballflight::HoledEnd{}, {100, 150, 0}, 130.0);
  // Set before the update, because `on_shot` reads the strokes from the round when it handles the
  // message.
  app.world().resource_mut<RoundRes>().players[0].strokes = 2;
  app.update();
  ASSERT_EQ(app.world().resource<Heard>().sfx.size(), 1u);
  EXPECT_EQ(app.world().resource<Heard>().sfx[0].kind, SfxKind::Applause);
  EXPECT_GE(c().quiet_until, now() + 2.4);
  // The score event clears the quiet time; its line waits only for the 6 s spacing.
  push({event::HoledOut{3, 0}, event::HoleDone{0}});
  run_until(12.1);
  ASSERT_TRUE(voice_plays());
  EXPECT_EQ(c().lines[c().next_line].id, "r1");
  EXPECT_EQ(c().state, VoiceState::Speaking);
  EXPECT_NEAR(c().last_start, 12.0, 0.06);
  end_line();
  app.update();
  EXPECT_EQ(c().state, VoiceState::FollowUp);
  EXPECT_TRUE(app.world().resource<audio::VoiceActive>().active);
  // Just longer than the 0.25 s gap before a reply.
  run_until(now() + 0.3);
  EXPECT_TRUE(voice_plays());  // the reply, well within 6 s of the birdie line
  EXPECT_EQ(c().state, VoiceState::Idle);
}

TEST_F(CommentaryTest, OnlyAHoleInOneSpeaksDuringAFlight) {
  run_until(7.0);
  end_line();
  run_until(11.0);
  finish_shot(ballflight::WaterEnd{}, {10, 50, 0}, 90.0);
  app.update();
  Flight f;
  // The trajectory lasts 30 s and nothing here advances the flight's clock, so the ball stays in
  // the air for the rest of the test.
  f.result.trajectory = {{0.0, 100, 20, 0}, {30.0, 100, 60, 0}};
  app.world().resource_mut<ShotState>().flight = f;
  run_until(13.5);
  EXPECT_FALSE(voice_plays());  // "eau" waits, then expires
  push({event::HoledOut{1, 0}});
  run_until(now() + 0.2);
  ASSERT_TRUE(voice_plays());
  EXPECT_EQ(c().lines[3].id, "h1");
  // Shows that the line was picked through `choose_line`, which records its choices.
  EXPECT_EQ(c().recent.count("trou_en_un"), 1u);
  // A water line proposed at 11 would have its window open until about 15.2, so the list is empty
  // because taking one candidate discards the others that are ready.
  EXPECT_TRUE(c().candidates.empty());
}

TEST_F(CommentaryTest, ReplayPracticeRecordAndSilence) {
  // A queued replay with no shot in progress: "quorvane" proposed.
  ActionQueue q;
  q.list.push_back(action::Quorvane{});
  app.insert_resource(q);
  // The order matters: the request must be noted before `commentary` uses it in the same frame.
  // With no shot in progress, the stroke count plays no part.
  app.add_systems(Update, SystemConfig(peek_quorvane).before(commentary));
  app.update();
  EXPECT_TRUE(std::any_of(c().candidates.begin(), c().candidates.end(),
                          [](const Candidate& k) { return k.key == "quorvane" && k.priority == 60; }));
  // Nothing in this app empties the queue, so `peek_quorvane` would otherwise note the request
  // again on every update.
  app.world().resource_mut<ActionQueue>().list.clear();

  // The practice range: a record is proposed only from the third non-putt shot.
  app.world().resource_mut<Mode>().value = 1;
  // Leaves the list empty so that the count below covers the practice shots alone.
  c().candidates.clear();
  // 100 and 130 raise the best without a line, being the first two shots. The 5 is a putt and is
  // not counted, 125 beats nothing, and 140 is the fourth shot and the only record proposed.
  for (const double d : {100.0, 130.0, 5.0, 125.0, 140.0}) {
    finish_shot(ballflight::RestEnd{}, {0, 0, 0}, d, d == 5.0);
    app.update();
  }
  EXPECT_EQ(c().practice_shots, 4u);
  EXPECT_DOUBLE_EQ(c().practice_best, 140.0);
  ASSERT_EQ(c().candidates.size(), 1u);
  EXPECT_EQ(c().candidates[0].key, "record_practice");

  // Commentary off: nothing waits and the voice stays idle; no round: all reset.
  app.world().resource_mut<Settings>().sound.commentary = false;
  app.update();
  EXPECT_TRUE(c().candidates.empty());
  // The practice counters survive switching the commentary off; only the branch without a round
  // resets them.
  app.world().remove_resource<RoundRes>();
  app.update();
  EXPECT_EQ(c().opening_state, OpeningState::NoHole);
  EXPECT_EQ(c().practice_shots, 0u);
}

TEST(SoundAndCommentaryPlugins, RunInTheMenuWithoutARound) {
  App app;
  testing::add_silent_audio(app);
  // `commentary` requires `Settings` and `ShotState`, so they must exist before the first update.
  // The round, the mode and the action queue are optional and are left out on purpose.
  app.insert_resource(Settings{});
  app.insert_resource(ShotState{});
  app.add_message<ShotFinished>();  // the play side's message
  app.add_plugins(audio::SoundPlugin{}, CommentaryPlugin{});
  app.update();
  app.update();
  World& w = app.world();
  EXPECT_NE(w.try_resource<audio::SoundBank>(), nullptr);  // the synthesised keys at least
  EXPECT_NE(w.try_resource<audio::SoundBank>()->find("strike/driver"), nullptr);
  EXPECT_FALSE(w.resource<audio::VoiceActive>().active);
  EXPECT_FALSE(w.resource<audio::CartEngine>().running);
  EXPECT_FLOAT_EQ(w.resource<audio::Footsteps>().speed, 1.4f);
  EXPECT_NE(w.try_resource<Commentary>(), nullptr);
  EXPECT_NE(w.try_resource<CommentaryEvents>(), nullptr);
  EXPECT_NE(w.try_resource<Messages<PlaySfx>>(), nullptr);
  EXPECT_NE(w.try_resource<Messages<audio::TravelSound>>(), nullptr);
}

}  // namespace
}  // namespace quorvane::commentary
