/*
 * Builds small applications, registers systems in them, runs frames and compares what ran with an
 * expected list. Many of the systems are stubs that append a label to a log held as a resource; a
 * helper empties that log, so an expectation covers what ran since it was last emptied. The
 * subjects go from ordering and run conditions through state transitions to the frame loop,
 * plugins and custom schedules. Death tests instead match the text with which the program stops
 * when a rule is broken.
 */
#include "engine/app.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/headless.hpp"
#include "engine/time.hpp"

// Functions with external linkage, so that diagnostics can name them.
namespace engine_test_systems {
// The bodies stay empty because the tests use just the qualified names and the ordering
// constraints between these functions.
void alpha(engine::World&) {}
void beta(engine::World&) {}
void gamma(engine::World&) {}
}  // namespace engine_test_systems

namespace {

using namespace engine;
using ::testing::ElementsAre;

// The log that `rec` appends to and `take` empties. Its order is the order in which the systems
// ran.
struct Trace {
  std::vector<std::string> names;
};

// Carries a string literal as a template argument. `N` counts the closing null, so "a" gives `N` =
// 2. The array has to stay public, or the type could no longer be used as a template parameter.
template <std::size_t N>
struct Label {
  char text[N];
  // Left implicit so that `rec<"a">` converts the literal by itself. The null is copied too, and
  // `rec` relies on it to find the end of the text.
  constexpr Label(const char (&s)[N]) { std::copy_n(s, N, text); }
};
// A stub system that records its name.
template <Label L>
void rec(ResMut<Trace> t) {
  // Each label makes a function of its own, and the same label names the same function again. That
  // is how `after(rec<"y">)` can refer to a system registered elsewhere.
  t->names.emplace_back(L.text);
}

std::vector<std::string> take(App& app) {
  auto out = std::move(app.world().resource_mut<Trace>().names);
  // A moved-from vector has no guaranteed content, so it is cleared explicitly before the next
  // frame appends to it.
  app.world().resource_mut<Trace>().names.clear();
  return out;
}

// Call this before the first frame that runs a `rec` system and before `take`: both need the log
// to exist.
App& traced(App& app) {
  app.init_resource<Trace>();
  return app;
}

// ---- ordering ----

struct OrderCase {
  const char* what;
  std::function<void(App&)> register_systems;
  std::vector<std::string> expected;
};

// Every case gets a fresh `App`, so neither registrations nor log entries carry over from one row
// to the next.
TEST(Ordering, RespectsConstraintsAndKeepsRegistrationOrderOtherwise) {
  const std::vector<OrderCase> cases = {
      {"plain registrations keep their order",
       [](App& a) {
         a.add_systems(Update, rec<"a">);
         a.add_systems(Update, rec<"b">);
         a.add_systems(Update, rec<"c">);
       },
       {"a", "b", "c"}},
      {"after a system registered later",
       [](App& a) {
         a.add_systems(Update, SystemConfig(rec<"x">).after(rec<"y">));
         a.add_systems(Update, rec<"y">);
       },
       {"y", "x"}},
      {"before",
       [](App& a) {
         a.add_systems(Update, rec<"x">);
         a.add_systems(Update, SystemConfig(rec<"y">).before(rec<"x">));
       },
       {"y", "x"}},
      {"chain in listed order, nested chain as one member",
       [](App& a) {
         a.add_systems(Update, chain(rec<"c1">, rec<"c2">, chain(rec<"n1">, rec<"n2">, rec<"n3">), rec<"c4">));
       },
       {"c1", "c2", "n1", "n2", "n3", "c4"}},
      {"chain member with a group: the whole group between its neighbours",
       [](App& a) {
         a.add_systems(Update, rec<"g2">);
         // "g2" has no constraint and was registered first, so it stays ahead of the chain; "g1"
         // and "g3" together fill the middle place.
         a.add_systems(Update, chain(rec<"first">, group(rec<"g1">, SystemConfig(rec<"g3">)), rec<"last">));
       },
       {"g2", "first", "g1", "g3", "last"}},
      {"ordering a group after a chain member",
       [](App& a) {
         // Once "m2" has run, "d1", "d2" and "m3" are all free to go. The earlier registration
         // wins, which puts "m3" last.
         a.add_systems(Update, group(rec<"d1">, rec<"d2">).after(rec<"m2">));
         a.add_systems(Update, chain(rec<"m1">, rec<"m2">, rec<"m3">));
       },
       {"m1", "m2", "d1", "d2", "m3"}},
      {"a name that is not in the schedule binds nothing",
       [](App& a) {
         a.add_systems(Update, SystemConfig(rec<"p">).after(rec<"nowhere">));
         a.add_systems(Update, rec<"q">);
       },
       {"p", "q"}},
      {"between two systems",
       [](App& a) {
         a.add_systems(Update, rec<"late">);
         // Registered between its two neighbours but tied to both: "late" has to wait for "mid",
         // and "mid" for "early", which reverses the registration order of the outer two.
         a.add_systems(Update, SystemConfig(rec<"mid">).after(rec<"early">).before(rec<"late">));
         a.add_systems(Update, rec<"early">);
       },
       {"early", "mid", "late"}},
  };
  for (const auto& c : cases) {
    App app;
    traced(app);
    c.register_systems(app);
    app.update();
    EXPECT_EQ(take(app), c.expected) << c.what;
  }
}

TEST(Ordering, SameRegistrationsGiveTheSameOrder) {
  auto build = [] {
    auto app = std::make_unique<App>();
    traced(*app);
    app->add_systems(Update, group(rec<"u1">, rec<"u2">, rec<"u3">));
    app->add_systems(Update, SystemConfig(rec<"u4">).before(rec<"u2">));
    app->add_systems(Update, chain(rec<"u5">, rec<"u6">).after(rec<"u1">));
    return app;
  };
  auto a = build();
  auto b = build();
  auto order = a->system_order(Update);
  EXPECT_EQ(order, b->system_order(Update));
  for (int i = 0; i < 3; ++i) {
    a->update();
    // "u2" waits for "u4", so "u3" and "u4" overtake it. As soon as "u4" is done, "u2" goes before
    // "u5", having been registered earlier.
    EXPECT_THAT(take(*a), ElementsAre("u1", "u3", "u4", "u2", "u5", "u6"));
  }
}

TEST(OrderingDeathTest, CycleStopsNamingTheSystems) {
  App app;
  app.add_systems(Update, SystemConfig(engine_test_systems::alpha).after(engine_test_systems::beta));
  app.add_systems(Update, SystemConfig(engine_test_systems::beta).after(engine_test_systems::gamma));
  app.add_systems(Update, SystemConfig(engine_test_systems::gamma).after(engine_test_systems::alpha));
  // The three registrations are accepted and the stop comes at the first update. The pattern lets
  // the report start at any of the three systems, but wants three arrows and a system name after
  // the last.
  EXPECT_DEATH(app.update(),
               "cycle dans l'ordre des systèmes du programme « Update » : "
               "engine_test_systems::(alpha|beta|gamma) \\(.*app_test.cpp:[0-9]+\\) → .*→ .*→ "
               "engine_test_systems::");
}

TEST(OrderingDeathTest, CycleInsideAChainStops) {
  App app;
  // The chain puts "one" before "two" while the constraint on "two" asks for the reverse, so two
  // systems are enough for a cycle.
  app.add_systems(Update, chain(SystemConfig(rec<"one">).named("un"),
                                SystemConfig(rec<"two">).named("deux").before(rec<"one">)));
  EXPECT_DEATH(app.update(), "cycle .*(un|deux).*→.*(un|deux)");
}

// ---- run conditions ----

struct Flag {
  bool on = false;
};
struct Other {
  bool on = false;
};
bool flag_on(Res<Flag> f) { return f->on; }
bool other_on(Res<Other> o) { return o->on; }

TEST(Conditions, CombineWithAndOrNot) {
  struct Case {
    bool flag, other;
    std::vector<std::string> expected;
  };
  for (const auto& c : std::vector<Case>{{false, false, {"not"}},
                                         {true, false, {"or", "and_not"}},
                                         {false, true, {"or", "not"}},
                                         {true, true, {"and", "or"}}}) {
    App app;
    traced(app);
    app.insert_resource(Flag{c.flag}).insert_resource(Other{c.other});
    app.add_systems(Update, SystemConfig(rec<"and">).run_if(Condition(flag_on) && Condition(other_on)));
    app.add_systems(Update, SystemConfig(rec<"or">).run_if(Condition(flag_on) || other_on));
    app.add_systems(Update, SystemConfig(rec<"not">).run_if(!Condition(flag_on)));
    // Two `run_if` calls on one system must both hold: with the flag on and the other off it runs,
    // with both on it does not.
    app.add_systems(Update, SystemConfig(rec<"and_not">).run_if(flag_on).run_if(!Condition(other_on)));
    app.update();
    EXPECT_EQ(take(app), c.expected) << c.flag << c.other;
  }
}

void switch_off(ResMut<Flag> f) { f->on = false; }

TEST(Conditions, GroupConditionHoldsForAllMembersAsOne) {
  // The first member turns the flag off; the rest of the chain still runs in
  // this frame, because the chain's condition was evaluated once.
  App app;
  traced(app);
  app.insert_resource(Flag{true});
  app.add_systems(Update, chain(rec<"c1">, switch_off, rec<"c2">).run_if(flag_on));
  // Has its own condition, which is evaluated after `switch_off` has run in the chain above; hence
  // "solo" is absent even from the first frame.
  app.add_systems(Update, SystemConfig(rec<"solo">).run_if(flag_on));
  app.update();
  EXPECT_THAT(take(app), ElementsAre("c1", "c2"));
  app.update();
  EXPECT_TRUE(take(app).empty());
}

TEST(Conditions, ResourceExistsAndChanged) {
  App app;
  traced(app);
  app.add_systems(Update, SystemConfig(rec<"exists">).run_if(resource_exists<Flag>()));
  app.add_systems(Update, SystemConfig(rec<"changed">).run_if(resource_changed<Flag>()));
  // With no `Flag` in the world both conditions are simply false; neither stops the program.
  app.update();
  EXPECT_TRUE(take(app).empty());
  app.insert_resource(Flag{});
  app.update();
  EXPECT_THAT(take(app), ElementsAre("exists", "changed"));
  // Nothing has touched the resource since the last frame, so the insertion no longer counts as a
  // change.
  app.update();
  EXPECT_THAT(take(app), ElementsAre("exists"));
  app.world().resource_mut<Flag>().on = true;
  app.update();
  EXPECT_THAT(take(app), ElementsAre("exists", "changed"));
}

// ---- states ----

enum class Mode { A, B, C };

void request_b(ResMut<NextState<Mode>> n) { n->set(Mode::B); }
void request_c(ResMut<NextState<Mode>> n) { n->set(Mode::C); }

TEST(States, InitialEnterThenTransitionsBetweenPreUpdateAndUpdate) {
  App app;
  traced(app);
  app.insert_state(Mode::A);
  app.add_systems(Startup, rec<"startup">);
  app.add_systems(OnEnter(Mode::A), rec<"enter A">);
  app.add_systems(OnExit(Mode::A), rec<"exit A">);
  app.add_systems(OnEnter(Mode::B), rec<"enter B">);
  app.add_systems(OnExit(Mode::B), rec<"exit B">);
  app.add_systems(PreUpdate, rec<"pre">);
  app.add_systems(Update, rec<"update">);
  app.add_systems(Last, rec<"last">);
  app.update();
  // The initial value is entered right after start-up and before `PreUpdate`, with no exit system
  // run. Later transitions come after `PreUpdate`, as the next frame shows.
  EXPECT_THAT(take(app), ElementsAre("startup", "enter A", "pre", "update", "last"));
  app.world().resource_mut<NextState<Mode>>().set(Mode::B);
  app.update();
  EXPECT_THAT(take(app), ElementsAre("pre", "exit A", "enter B", "update", "last"));
  EXPECT_EQ(app.world().resource<State<Mode>>().current, Mode::B);
  // A request for the current value changes nothing.
  app.world().resource_mut<NextState<Mode>>().set(Mode::B);
  app.update();
  EXPECT_THAT(take(app), ElementsAre("pre", "update", "last"));
}

TEST(States, ChangeRequestedByAnEnterSystemWaitsForTheNextFrame) {
  App app;
  traced(app);
  app.insert_state(Mode::A);
  app.add_systems(OnEnter(Mode::B), group(rec<"enter B">, request_c));
  app.add_systems(OnEnter(Mode::C), rec<"enter C">);
  app.add_systems(Update, SystemConfig(rec<"in B">).run_if(in_state(Mode::B)));
  app.add_systems(Update, SystemConfig(rec<"in C">).run_if(in_state(Mode::C)));
  // Frame 1 requests B from `Update`, too late for that frame's transition, and logs nothing.
  // Frame 2 enters B, where `request_c` asks for C, yet "in B" still runs. Frame 3 enters C.
  app.add_systems(Update, SystemConfig(request_b).run_if(in_state(Mode::A)));
  app.update();
  EXPECT_TRUE(take(app).empty());
  app.update();
  EXPECT_THAT(take(app), ElementsAre("enter B", "in B"));
  app.update();
  EXPECT_THAT(take(app), ElementsAre("enter C", "in C"));
}

TEST(States, InStateIsFalseWithoutTheStateResource) {
  App app;
  traced(app);
  app.add_systems(Update, SystemConfig(rec<"x">).run_if(in_state(Mode::A)));
  app.update();
  EXPECT_TRUE(take(app).empty());
}

// ---- exit, frame loop, plugins ----

void exit_on_third(Res<Time> t, MessageWriter<AppExit> out) {
  // Frames count from 1, so the request is written during the third update.
  if (t->frame >= 3) out.write(AppExit::success());
}
void fail_exit(MessageWriter<AppExit> out) {
  out.write(AppExit::success());
  out.write(AppExit::error(3));
}

TEST(AppLoop, RunEndsOnExitRequest) {
  App app;
  app.add_plugins(HeadlessPlugins{});
  app.insert_resource(TimeUpdate::fixed(0.5));
  app.add_systems(Update, exit_on_third);
  EXPECT_EQ(app.run(), AppExit::success());
  EXPECT_EQ(app.world().resource<Time>().frame, 3u);
  // Three fixed steps of 0.5 s make 1.5 s: the first frame advances the clock as well.
  EXPECT_DOUBLE_EQ(app.world().resource<Time>().elapsed_seconds, 1.5);
}

TEST(AppLoop, RunFramesStopsAfterNFramesOrOnExit) {
  App app;
  traced(app);
  app.add_systems(Update, rec<"u">);
  // An empty result means that all the frames ran without an exit request.
  EXPECT_FALSE(app.run_frames(4));
  EXPECT_EQ(take(app).size(), 4u);
  App failing;
  failing.add_systems(Update, fail_exit);
  auto e = failing.run_frames(10);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, 3);  // an error wins over success
}

TEST(AppLoop, RunnerTakesOverTheLoop) {
  App app;
  // `run` hands back whatever the runner returns, and the single update made here is enough to
  // mark the application as started.
  app.set_runner([](App& a) {
    a.update();
    return AppExit::error(7);
  });
  EXPECT_EQ(app.run().code, 7);
  EXPECT_TRUE(app.started());
}

struct CountingPlugin {
  // Points at a counter in the test, which can still be read once the temporary plugin is gone.
  int* builds;
  void build(App& app) {
    ++*builds;
    app.init_resource<Flag>();
  }
};

TEST(Plugins, BuildRunsWhenAdded) {
  int builds = 0;
  App app;
  app.add_plugin(CountingPlugin{&builds});
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(app.world().has_resource<Flag>());
}

TEST(PluginsDeathTest, AddingAfterStartStops) {
  int builds = 0;
  App app;
  // The first update is what closes the application to further plugins.
  app.update();
  EXPECT_DEATH(app.add_plugin(CountingPlugin{&builds}),
               "app_test.cpp:[0-9]+: extension ajoutée après la construction de l'application : .*CountingPlugin");
}

void needs_flag(Res<Flag>) {}

TEST(SystemsDeathTest, MissingResourceNamesResourceAndSystem) {
  App app;
  app.add_systems(Update, SystemConfig(needs_flag).named("needs_flag"));
  // The missing resource is noticed when the system is due to run, not at registration, and the
  // message uses the name given with `named`.
  EXPECT_DEATH(app.update(), "ressource absente : .*Flag \\(demandée par needs_flag\\)");
}

TEST(Systems, FunctionNamesComeFromTheProgram) {
  App app;
  app.add_systems(Update, engine_test_systems::alpha);
  EXPECT_THAT(app.system_order(Update), ElementsAre("engine_test_systems::alpha"));
}

}  // namespace

namespace {

// An empty tag: the type itself identifies the schedule, so asking for it again inside the system
// reaches the same one.
struct CanvasPass {};
struct Ran {
  std::vector<std::string> names;
};

// A schedule of one's own runs only when asked, from outside or from a
// system through the `Schedules` resource, and is named after its tag.
TEST(CustomSchedules, RunOnlyWhenAskedAlsoFromInsideASystem) {
  engine::App app;
  app.init_resource<Ran>();
  const engine::ScheduleLabel pass = engine::custom_schedule<CanvasPass>();
  EXPECT_EQ(pass.to_string(), "CanvasPass");
  app.add_systems(pass, [](engine::ResMut<Ran> ran) { ran->names.push_back("pass"); });
  app.add_systems(engine::Update, [](engine::Res<engine::Schedules> schedules, engine::ResMut<Ran> ran) {
    ran->names.push_back("update");
    // The nested schedule runs to its end within this call, writing to the same log the calling
    // system holds: "update" then "pass". The later call from outside adds the second "pass".
    schedules->run(engine::custom_schedule<CanvasPass>());
  });
  app.update();
  app.run_schedule(pass);
  EXPECT_EQ(app.world().resource<Ran>().names, (std::vector<std::string>{"update", "pass", "pass"}));
}

}  // namespace
