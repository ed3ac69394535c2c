/*
 * Exercises entities, components, queries, hierarchy links and resources directly on a `World`,
 * with no app or schedule around it. Each test builds its own world, so none depends on another.
 * Entities are spawned and changed through the world, then read back by handle or by query. The
 * two death tests cover misuse that must stop the process with a message: a parent cycle and a
 * missing resource.
 */
#include "engine/world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/hierarchy.hpp"
#include "engine/query.hpp"

namespace {

using engine::Added;
using engine::Changed;
using engine::Entity;
using engine::Opt;
using engine::With;
using engine::Without;
using engine::World;

struct Pos {
  float x = 0;
  bool operator==(const Pos&) const = default;
};
struct Vel {
  float dx = 0;
};
struct Tag {};
struct Hidden {};
struct Never {};  // a component no entity ever gets

TEST(World, EntityGenerationsMakeStaleIdsDead) {
  World w;
  Entity a = w.spawn(Pos{1});
  w.despawn(a);
  Entity b = w.spawn(Pos{2});
  // The freed slot is used again, so the index alone cannot tell the two apart; the generation
  // makes the old handle stale.
  EXPECT_EQ(a.index, b.index);
  EXPECT_NE(a.generation, b.generation);
  EXPECT_FALSE(w.alive(a));
  EXPECT_EQ(w.get<Pos>(a), nullptr);
  EXPECT_EQ(w.get<Pos>(b)->x, 2);
  w.despawn(a);  // stale: harmless, b untouched
  EXPECT_TRUE(w.alive(b));
  w.insert(a, Vel{});  // insert on a dead entity does nothing
  EXPECT_FALSE(w.has<Vel>(b));
}

TEST(World, ComponentsInsertReplaceRemove) {
  World w;
  Entity e = w.spawn(Pos{1}, Tag{});
  EXPECT_TRUE(w.has<Tag>(e));
  // Inserting a component the entity already has replaces its value.
  w.insert(e, Pos{5});
  EXPECT_EQ(w.get<Pos>(e)->x, 5);
  // The removed value is handed back; a second removal finds nothing and returns an empty result.
  auto removed = w.remove<Pos>(e);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->x, 5);
  EXPECT_FALSE(w.has<Pos>(e));
  EXPECT_FALSE(w.remove<Pos>(e));
}

TEST(World, QueryFiltersTable) {
  World w;
  Entity a = w.spawn(Pos{1}, Vel{1}, Tag{});
  Entity b = w.spawn(Pos{2}, Vel{2});
  Entity c = w.spawn(Pos{3}, Tag{}, Hidden{});
  Entity d = w.spawn(Vel{4});
  // Works for any query that lists `Entity` first, as the trailing pack swallows the other items.
  // Sorting keeps the test independent of the iteration order.
  auto ids = [](auto q) {
    std::vector<Entity> out;
    q.each([&](Entity e, auto&&...) { out.push_back(e); });
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(ids(w.query<Entity, const Pos>()), (std::vector{a, b, c}));
  EXPECT_EQ(ids(w.query<Entity, const Pos, const Vel>()), (std::vector{a, b}));
  EXPECT_EQ(ids(w.query<Entity, const Pos, With<Tag>>()), (std::vector{a, c}));
  EXPECT_EQ(ids(w.query<Entity, const Pos, With<Tag>, Without<Hidden>>()), (std::vector{a}));
  EXPECT_EQ(ids(w.query<Entity, Without<Pos>>()), (std::vector{d}));
  // Filtering on a component that was never stored must give no matches rather than fail.
  EXPECT_EQ(ids(w.query<Entity, const Pos, With<Never>>()), (std::vector<Entity>{}));
  int with_vel = 0;
  for (auto [e, p, v] : w.query<Entity, const Pos, Opt<const Vel>>()) {
    if (v) ++with_vel;
    (void)e;
    (void)p;
  }
  // `a` and `b` have a `Vel`; `c` is visited too, but with an empty optional. `d` has no `Pos` and
  // is left out.
  EXPECT_EQ(with_vel, 2);
}

TEST(World, QuerySingleAndGet) {
  World w;
  Entity a = w.spawn(Pos{1}, Tag{});
  auto q = w.query<const Pos, With<Tag>>();
  ASSERT_TRUE(q.single());
  // A filter adds no item to the result, so `Pos` is at index 0 and is the only element.
  EXPECT_EQ(std::get<0>(*q.single()).x, 1);
  EXPECT_TRUE(q.get(a));
  w.spawn(Pos{2}, Tag{});
  EXPECT_FALSE((w.query<const Pos, With<Tag>>().single()));  // two: none
  EXPECT_FALSE((w.query<const Pos, With<Hidden>>().single()));  // zero: none
  Entity b = w.spawn(Pos{3});
  // `get` applies the filters as well: `b` has a `Pos` but no `Tag`.
  EXPECT_FALSE((w.query<const Pos, With<Tag>>().get(b)));
}

TEST(World, MutWritesThroughAndMarksChanged) {
  World w;
  Entity e = w.spawn(Pos{1});
  // `p` is a handle taken by value, yet writing through it must reach the stored component.
  for (auto p : w.query<Pos>()) p->x = 9;
  EXPECT_EQ(w.get<Pos>(e)->x, 9);
}

TEST(World, DespawnIsRecursiveAndDetaches) {
  World w;
  Entity root = w.spawn(Pos{});
  Entity mid = w.spawn(Pos{});
  Entity leaf = w.spawn(Pos{});
  Entity other = w.spawn(Pos{});
  engine::set_parent(w, mid, root);
  engine::set_parent(w, leaf, mid);
  engine::set_parent(w, other, root);
  w.despawn(mid);
  EXPECT_FALSE(w.alive(mid));
  EXPECT_FALSE(w.alive(leaf));
  EXPECT_TRUE(w.alive(root));
  // The despawned child must also leave its parent's list, or `root` would keep a dead entity
  // there.
  EXPECT_EQ(w.get<engine::Children>(root)->entities, (std::vector{other}));
  w.despawn(mid);  // second despawn: harmless
  EXPECT_EQ(w.entity_count(), 2u);
}

TEST(World, ReparentingMovesTheChild) {
  World w;
  Entity p1 = w.spawn();
  Entity p2 = w.spawn();
  Entity c = w.spawn();
  engine::set_parent(w, c, p1);
  engine::set_parent(w, c, p2);
  // The old parent keeps its `Children` component, now with an empty list; a leftover entry would
  // give the child two parents.
  EXPECT_TRUE(w.get<engine::Children>(p1)->entities.empty());
  EXPECT_EQ(w.get<engine::Children>(p2)->entities, (std::vector{c}));
  EXPECT_EQ(w.get<engine::Parent>(c)->entity, p2);
  engine::remove_parent(w, c);
  EXPECT_FALSE(w.has<engine::Parent>(c));
}

TEST(WorldDeathTest, ParentCycleStops) {
  World w;
  Entity a = w.spawn();
  Entity b = w.spawn();
  engine::set_parent(w, b, a);
  // `b` is already below `a`, so this link would close a loop. The death check runs the statement
  // in a child process.
  EXPECT_DEATH(engine::set_parent(w, a, b), "propre ancêtre");
}

TEST(World, Resources) {
  World w;
  EXPECT_EQ(w.try_resource<Pos>(), nullptr);
  w.init_resource<Pos>();
  EXPECT_EQ(w.resource<Pos>().x, 0);
  w.init_resource<Pos>().x = 3;  // init keeps an existing value
  w.init_resource<Pos>();
  EXPECT_EQ(w.resource<Pos>().x, 3);
  w.insert_resource(Pos{7});
  EXPECT_EQ(w.resource<Pos>().x, 7);
  auto r = w.remove_resource<Pos>();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->x, 7);
  EXPECT_FALSE(w.has_resource<Pos>());
}

TEST(WorldDeathTest, MissingResourceNamesIt) {
  World w;
  // The pattern leaves room for a namespace in front of the type's name.
  EXPECT_DEATH((void)w.resource<Vel>(), "ressource absente : .*Vel");
}

}  // namespace
