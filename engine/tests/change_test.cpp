// Change detection of resources and components, relative to each system's
// previous run, and per-system local state.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/ecs.hpp"

namespace {

using namespace engine;
using ::testing::ElementsAre;

struct Lighting {
  float hour = 14;
  bool operator==(const Lighting&) const = default;
};
struct Log2 {
  std::vector<bool> changed;
  std::vector<int> added_seen, changed_seen;
};
struct Sun {
  int id = 0;
};
struct Pos {
  float x = 0;
  bool operator==(const Pos&) const = default;
};
struct SetHour {
  float hour = 14;
};

void watch_lighting(Res<Lighting> l, ResMut<Log2> log) { log.bypass_change_detection().changed.push_back(l.is_changed()); }
void write_same_hour(ResMut<Lighting> l, Res<SetHour> h) { l.set_if_neq(Lighting{h->hour}); }

TEST(ResourceChange, SeenOnceByEachSystem) {
  // Inserted → changed on the first run; then only after a real write.
  App app;
  app.insert_resource(Lighting{}).init_resource<Log2>().init_resource<SetHour>();
  app.add_systems(Update, chain(watch_lighting, write_same_hour));
  app.update();
  app.update();
  app.world().resource_mut<SetHour>().hour = 6;  // the writer changes it in frame 3, after the watcher
  app.update();
  app.update();
  app.world().resource_mut<Lighting>().hour = 20;  // direct write between frames
  app.world().resource_mut<SetHour>().hour = 20;
  app.update();
  app.update();
  EXPECT_THAT(app.world().resource<Log2>().changed, ElementsAre(true, false, false, true, true, false));
}

void spawn_suns(Commands cmd, Local<int> n) {
  if (*n < 2) cmd.spawn(Sun{++*n});
}
void see_added(Query<const Sun, Added<Sun>> q, ResMut<Log2> log) {
  for (const Sun& s : q) log->added_seen.push_back(s.id);
}

TEST(ComponentChange, AddedSeenOnceByReadersBeforeAndAfterTheSpawner) {
  App app;
  app.init_resource<Log2>();
  app.add_systems(Update, chain(see_added, spawn_suns, see_added));
  for (int i = 0; i < 4; ++i) app.update();
  // The reader after the spawner sees each sun in its frame, the reader
  // before it one frame later: each sun twice in total, never more.
  EXPECT_THAT(app.world().resource<Log2>().added_seen, ElementsAre(1, 1, 2, 2));
}

void nudge(Query<Pos, With<Sun>> q) {
  for (auto p : q) {
    if (p.read().x < 1) p->x += 1;  // writes only once
  }
}
void see_changed(Query<const Sun, Changed<Pos>> q, ResMut<Log2> log) {
  for (const Sun& s : q) log->changed_seen.push_back(s.id);
}

TEST(ComponentChange, ChangedFollowsWritesThroughMutOnly) {
  App app;
  app.init_resource<Log2>();
  Entity a = app.world().spawn(Sun{1}, Pos{0});
  app.world().spawn(Sun{2}, Pos{5});
  app.add_systems(Update, chain(nudge, see_changed));
  app.update();  // both new: changed since "never"
  app.update();  // nudge did nothing (x already ≥ 1 for a, 5 for b)
  app.world().get_mut<Pos>(a)->x = -3;
  app.update();  // direct write, then nudge writes a again
  auto seen = app.world().resource<Log2>().changed_seen;
  std::sort(seen.begin(), seen.begin() + 2);
  EXPECT_THAT(seen, ElementsAre(1, 2, 1));
}

void count_runs(Local<int> n, ResMut<Log2> log) { log->added_seen.push_back(++*n); }

TEST(LocalState, KeptPerSystemInstance) {
  App app;
  app.init_resource<Log2>();
  app.add_systems(Update, count_runs);
  app.add_systems(Update, count_runs);  // a second instance has its own counter
  app.update();
  app.update();
  EXPECT_THAT(app.world().resource<Log2>().added_seen, ElementsAre(1, 1, 2, 2));
}

// ---- commands ----

struct Marker {};
struct Counter {
  int value = 0;
};
struct Spawned {
  Entity parent, child;
};

void spawn_family(Commands cmd, ResMut<Spawned> s) {
  auto parent = cmd.spawn(Pos{1}, Marker{});
  auto child = cmd.spawn(Pos{2});
  parent.add_child(child.id());
  s->parent = parent.id();
  s->child = child.id();
  cmd.insert_resource(Counter{5});
  cmd.queue([](World& w) { w.resource_mut<Counter>().value += 1; });
}
void count_markers(Query<const Pos, With<Marker>> q, ResMut<Counter> c) {
  c->value += static_cast<int>(q.count()) * 100;
}

TEST(Commands, AppliedRightAfterTheirSystem) {
  App app;
  app.init_resource<Spawned>();
  app.add_systems(Startup, chain(spawn_family, count_markers));
  app.update();
  auto& w = app.world();
  const auto& s = w.resource<Spawned>();
  EXPECT_EQ(w.resource<Counter>().value, 106);  // the next system saw the spawn and the resource
  EXPECT_EQ(w.get<Parent>(s.child)->entity, s.parent);
  EXPECT_THAT(w.get<Children>(s.parent)->entities, ElementsAre(s.child));
}

struct Victims {
  Entity a, b;
};
void despawn_twice(Commands cmd, Res<Victims> v) {
  cmd.despawn(v->a);
  cmd.entity(v->a).despawn();  // second despawn of the same entity: harmless
  cmd.entity(v->b).remove<Marker>().insert(Counter{9});
  cmd.remove_resource<Lighting>();
  cmd.init_resource<SetHour>();
}

TEST(Commands, DespawnRecursiveAndHarmlessTwice) {
  App app;
  auto& w = app.world();
  Entity a = w.spawn(Pos{});
  Entity a_child = w.spawn(Pos{});
  Entity a_grandchild = w.spawn(Pos{});
  set_parent(w, a_child, a);
  set_parent(w, a_grandchild, a_child);
  Entity b = w.spawn(Marker{});
  w.insert_resource(Victims{a, b});
  w.insert_resource(Lighting{});
  app.add_systems(Update, despawn_twice);
  app.update();
  EXPECT_FALSE(w.alive(a));
  EXPECT_FALSE(w.alive(a_child));
  EXPECT_FALSE(w.alive(a_grandchild));
  EXPECT_FALSE(w.has<Marker>(b));
  EXPECT_EQ(w.get<Counter>(b)->value, 9);
  EXPECT_FALSE(w.has_resource<Lighting>());
  EXPECT_TRUE(w.has_resource<SetHour>());
  app.update();  // despawning the dead entity again: still harmless
  EXPECT_EQ(w.entity_count(), 1u);
}

// ---- messages ----

struct Ping {
  int n;
};
void ping_once(MessageWriter<Ping> w, Local<bool> done) {
  if (!*done) w.write(Ping{2});
  *done = true;
}
void late_reader(MessageReader<Ping> r, ResMut<Log2> log) {
  for (const Ping& p : r.read()) log->changed_seen.push_back(p.n);
}

TEST(Messages, KeptTwoFramesThenDropped) {
  App app;
  app.add_message<Ping>().init_resource<Log2>();
  app.update();
  app.world().resource_mut<Messages<Ping>>().write(Ping{1});
  app.update();
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Messages<Ping>>().size(), 0u);
  // Written by a system in frame N, a reader added after frame N still
  // sees it in frame N+1.
  app.add_systems(Update, ping_once);
  app.update();
  app.add_systems(Update, late_reader);
  app.update();
  app.update();
  EXPECT_THAT(app.world().resource<Log2>().changed_seen, ElementsAre(2));
}

void read_unregistered(MessageReader<Ping>) {}

TEST(MessagesDeathTest, UnregisteredMessageStops) {
  App app;
  app.add_systems(Update, SystemConfig(read_unregistered).named("lecteur"));
  EXPECT_DEATH(app.update(), "message non enregistré : .*Ping \\(demandée par lecteur\\)");
}

}  // namespace
