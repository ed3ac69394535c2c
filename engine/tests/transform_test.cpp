// Transform propagation down the hierarchy, its place in the frame, and
// inherited visibility.

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include "engine/ecs.hpp"

namespace {

using namespace engine;

// Compares with a tolerance because a quarter turn in floats leaves small residues where exact
// maths gives zero.
void expect_near(glm::vec3 a, glm::vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

struct Camera {};
struct Dome {};
// What the two readers saw of the dome in the latest frame, on either side of the propagation.
struct Seen {
  glm::vec3 before_propagation{0}, after_propagation{0};
};

TEST(Transform, PropagatesThroughParentsWithRotationAndScale) {
  App app;
  app.add_plugins(TransformPlugin{});
  auto& w = app.world();
  Transform root_t = Transform::from_xyz(10, 0, 0);
  root_t.rotation = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));  // +x turns to −z
  root_t.scale = glm::vec3(2.0f);
  Entity root = w.spawn(root_t);
  Entity child = w.spawn(Transform::from_xyz(1, 0, 0));
  Entity grandchild = w.spawn(Transform::from_xyz(0, 1, 0));
  Entity no_transform = w.spawn();
  Entity below_gap = w.spawn(Transform::from_xyz(5, 5, 5));
  set_parent(w, child, root);
  set_parent(w, grandchild, child);
  set_parent(w, no_transform, root);
  // `below_gap` has a parent, so the walk does not start at it, and its parent stops the walk from
  // above. It still receives a `GlobalTransform`, which stays at the identity: hence the origin
  // expected below, not (5, 5, 5).
  set_parent(w, below_gap, no_transform);
  app.update();
  expect_near(w.get<GlobalTransform>(root)->translation(), {10, 0, 0});
  // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, −2), then moved by the root's (10, 0, 0).
  expect_near(w.get<GlobalTransform>(child)->translation(), {10, 0, -2});
  // In the root's space the grandchild sits at (1, 1, 0): scaled to (2, 2, 0), turned to (0, 2,
  // −2), moved to (10, 2, −2).
  expect_near(w.get<GlobalTransform>(grandchild)->translation(), {10, 2, -2});
  EXPECT_FALSE(w.has<GlobalTransform>(no_transform));
  // Below an entity without a transform nothing is propagated.
  expect_near(w.get<GlobalTransform>(below_gap)->translation(), {0, 0, 0});

  // Moving the parent moves the child in the next propagation.
  w.get_mut<Transform>(root)->translation = {0, 0, 0};
  app.update();
  expect_near(w.get<GlobalTransform>(grandchild)->translation(), {0, 2, -2});
}

TEST(Transform, LookingAtPointsForwardAtTheTarget) {
  Transform t = Transform::looking_at({0, 3, 8}, {0, 0, 0});
  expect_near(t.forward(), glm::normalize(glm::vec3(0, -3, -8)));
  expect_near(t.translation, {0, 3, 8});
}

// Reads the camera's world transform but writes the dome's local one, so the dome's own world
// position follows only at the next propagation. `single` is empty unless exactly one camera
// matches, and the domes then stay where they are.
void follow_camera(Query<Transform, With<Dome>> domes, Query<const GlobalTransform, With<Camera>> cams) {
  auto cam = cams.single();
  if (!cam) return;
  for (auto t : domes) t->translation = std::get<0>(*cam).translation();
}
void read_before(Query<const GlobalTransform, With<Dome>> q, ResMut<Seen> s) {
  for (const auto& g : q) s->before_propagation = g.translation();
}
void read_after(Query<const GlobalTransform, With<Dome>> q, ResMut<Seen> s) {
  for (const auto& g : q) s->after_propagation = g.translation();
}

TEST(Transform, SystemsOrderedAroundThePropagation) {
  App app;
  app.add_plugins(TransformPlugin{});
  app.init_resource<Seen>();
  // Registered first although it must run last: the constraints decide, not the order of
  // registration.
  app.add_systems(PostUpdate, SystemConfig(read_after).after(propagate_transforms));
  app.add_systems(PostUpdate, group(follow_camera, read_before).before(propagate_transforms));
  auto& w = app.world();
  // With a `GlobalTransform` from the start, the camera is already found in the first frame,
  // before the propagation could add one.
  Entity cam = w.spawn(Transform::from_xyz(1, 2, 3), GlobalTransform{}, Camera{});
  w.spawn(Transform{}, GlobalTransform{}, Dome{});
  app.update();
  // The follower used last frame's camera position (none yet: origin); the
  // reader after the propagation sees this frame's result.
  expect_near(app.world().resource<Seen>().before_propagation, {0, 0, 0});
  expect_near(app.world().resource<Seen>().after_propagation, {0, 0, 0});
  app.update();
  // The follower now reads (1, 2, 3), left by the first frame's propagation, and this frame's
  // propagation carries it to the dome.
  expect_near(app.world().resource<Seen>().after_propagation, {1, 2, 3});
  w.get_mut<Transform>(cam)->translation = {4, 5, 6};
  app.update();
  // One frame behind: the follower ran before the propagation that brought the camera to (4, 5,
  // 6).
  expect_near(app.world().resource<Seen>().after_propagation, {1, 2, 3});
  app.update();
  expect_near(app.world().resource<Seen>().after_propagation, {4, 5, 6});
}

struct Watch {
  int changes = 0;
};
// Adds up the entities whose world transform changed, frame after frame, so a needless rewrite
// would show up as a higher total.
void count_global_changes(Query<const GlobalTransform, Changed<GlobalTransform>> q, ResMut<Watch> w) {
  w->changes += static_cast<int>(q.count());
}

TEST(Transform, UnchangedTransformsAreNotRewritten) {
  App app;
  app.add_plugins(TransformPlugin{});
  app.init_resource<Watch>();
  app.add_systems(Last, count_global_changes);
  app.world().spawn(Transform::from_xyz(1, 0, 0));
  app.update();
  app.update();
  app.update();
  // The first frame adds and fills the component, which counts once. In the next two the matrix
  // comes out equal and must not be marked as changed.
  EXPECT_EQ(app.world().resource<Watch>().changes, 1);
}

TEST(Visibility, InheritedDownTheHierarchy) {
  // The settings from root to grandchild, then what is expected of the two lower ones. Inherited
  // takes the parent's result, while Visible and Hidden override it: under a hidden root, a
  // visible child also shows its inheriting grandchild.
  struct Case {
    Visibility root, child, grandchild;
    bool child_visible, grandchild_visible;
  };
  const Case cases[] = {
      {Visibility::Inherited, Visibility::Inherited, Visibility::Inherited, true, true},
      {Visibility::Hidden, Visibility::Inherited, Visibility::Inherited, false, false},
      {Visibility::Hidden, Visibility::Visible, Visibility::Inherited, true, true},
      {Visibility::Visible, Visibility::Hidden, Visibility::Inherited, false, false},
      {Visibility::Inherited, Visibility::Hidden, Visibility::Visible, false, true},
  };
  for (const auto& c : cases) {
    // A fresh app for each row, so no entities of an earlier case are left over.
    App app;
    app.add_plugins(TransformPlugin{}, VisibilityPlugin{});
    auto& w = app.world();
    Entity root = w.spawn(c.root);
    Entity child = w.spawn(c.child);
    Entity gap = w.spawn();  // no visibility of its own: passes it on
    Entity grandchild = w.spawn(c.grandchild);
    set_parent(w, child, root);
    set_parent(w, gap, child);
    set_parent(w, grandchild, gap);
    app.update();
    EXPECT_EQ(w.get<InheritedVisibility>(child)->visible, c.child_visible);
    EXPECT_EQ(w.get<InheritedVisibility>(grandchild)->visible, c.grandchild_visible);
  }
}

}  // namespace
