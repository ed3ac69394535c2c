/*
 * Runs a trip to the next ball inside the engine's world. travel_update decides: it starts a trip
 * when a shot's pause ends, reads the input, advances the trip or marks its end in t.end.
 * travel_apply carries this out on entities: it moves the camera and the cart, and winds the trip
 * down once t.end is set. Both work on the shared Travel resource, whose phase goes from Idle
 * through Started to Running. Leaving the playing state resets the trip through on_exit.
 */
#include "quorvane/travel/systems.hpp"

#include <cmath>

#include "engine/gfx/render_plugin.hpp"
#include "engine/hierarchy.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "engine/visibility.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/scene/course_entity.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/shell/app_state.hpp"
#include "quorvane/travel/apply.hpp"
#include "quorvane/view/camera.hpp"

namespace quorvane::travel {
namespace {

// Takes the first entity that has both a Camera3d and a Transform, and gives nothing when there is
// none.
std::optional<engine::Entity> main_camera(engine::World& world) {
  for (engine::Entity e : world.query<engine::Entity, engine::With<engine::Camera3d>, engine::With<engine::Transform>>()) {
    return e;
  }
  return std::nullopt;
}

void log_info(engine::World& world, const std::string& line) {
  if (const auto* log = world.try_resource<engine::Log>()) log->info(line);
}

double dist(Point2d a, Point2d b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The turn is applied to the translation as well as the rotation, so the part swings about its
// parent's origin instead of spinning in place. Scale is left as it was.
engine::Entity part_child(engine::World& world, engine::Entity parent, const MeshPart& part, glm::quat turn) {
  engine::Transform t = part.transform;
  t.rotation = turn * t.rotation;
  t.translation = turn * t.translation;
  const engine::Entity e = world.spawn(t, engine::Visibility::Inherited, engine::Mesh3d{part.mesh},
                                       engine::MeshMaterial3d{part.material});
  engine::set_parent(world, e, parent);
  return e;
}

}  // namespace

void on_exit(Travel& t, CartEngine& engine, engine::Camera3d* camera) {
  // The field of view must be put back before saved_fov is cleared, as that is the value it is
  // restored from. A null camera only skips the restoring.
  if (t.saved_fov && camera != nullptr) camera->fov_y = *t.saved_fov;
  t.saved_fov.reset();
  t.route.reset();
  t.phase = Phase::Idle;
  t.parked_cart.reset();
  t.to_despawn.clear();
  engine.speed = 0.0f;
  engine.running = false;
}

void on_exit_system(engine::World& world) {
  auto* t = world.try_resource_mut<Travel>();
  if (t == nullptr) return;
  // A local called engine does not hide the namespace here: a name before :: is looked up only
  // among namespaces, types and templates.
  CartEngine& engine = world.init_resource<CartEngine>();
  engine::Camera3d* camera = nullptr;
  if (auto e = main_camera(world)) camera = world.get_mut<engine::Camera3d>(*e);
  on_exit(*t, engine, camera);
}

void on_enter_system(engine::World& world) {
  if (auto* t = world.try_resource_mut<Travel>()) on_enter(*t);
}

// Builds a tree: body parts hang from the root, steering parts from a pivot, and wheel parts from
// one entity per wheel. The pivot and wheel entities carry no mesh, so travel_apply can turn them
// and their parts follow.
engine::Entity spawn_cart(engine::World& world, const CartAssets& cart, const engine::Transform& transform) {
  const glm::quat none(1.0f, 0.0f, 0.0f, 0.0f);
  const engine::Entity root = world.spawn(transform, engine::Visibility::Inherited, CartBody{}, scene::CourseEntity{});
  for (const auto& part : cart.body_parts) part_child(world, root, part, none);
  const engine::Entity pivot = world.spawn(cart.steering_pose, engine::Visibility::Inherited, SteeringWheel{});
  engine::set_parent(world, pivot, root);
  for (const auto& part : cart.steering_parts) part_child(world, pivot, part, none);
  for (const WheelMount& mount : cart.wheels) {
    const engine::Entity wheel = world.spawn(engine::Transform::from_translation(mount.position),
                                             engine::Visibility::Inherited, CartWheel{mount.front});
    engine::set_parent(world, wheel, root);
    // glm's constructor takes w first, so this is a half turn about Y: a part at (0.1, 0, 0.2)
    // moves to (-0.1, 0, -0.2). It goes on the parts because travel_apply overwrites the wheel
    // entity's own rotation.
    const glm::quat turn = mount.flipped ? glm::quat(0.0f, 0.0f, 1.0f, 0.0f) : none;
    for (const auto& part : cart.wheel_parts) part_child(world, wheel, part, turn);
  }
  return root;
}

void travel_update(engine::World& world) {
  auto* tp = world.try_resource_mut<Travel>();
  const auto* course = world.try_resource<Course>();
  const auto* round = world.try_resource<RoundRes>();
  const auto* shot = world.try_resource<ShotState>();
  const auto* settings = world.try_resource<Settings>();
  // These five are required; the resources fetched below are optional, and each use allows for
  // their absence.
  if (tp == nullptr || course == nullptr || round == nullptr || shot == nullptr || settings == nullptr) return;
  Travel& t = *tp;
  auto* cam = world.try_resource_mut<CamState>();
  const auto* mode = world.try_resource<Mode>();
  const auto* cam_mode = world.try_resource<CamMode>();
  const auto* flags = world.try_resource<UiFlags>();
  const float dt = world.has_resource<engine::Time>() ? world.resource<engine::Time>().delta() : 0.0f;

  // Bookkeeping.
  if (shot->flight) t.shot_start = Point3d{shot->flight->from[0], shot->flight->from[1], shot->flight->from[2]};
  // True for a single update: with a last pause of 0.02 and a pause of 0 now it holds, and on the
  // next update last_pause is 0 and it does not. last_pause must therefore be stored after this
  // test.
  const bool pause_ended = t.last_pause > 0.0f && !(shot->pause > 0.0f);
  t.last_pause = shot->pause;
  const bool hole_changed = t.last_hole && *t.last_hole != round->hole;
  t.last_hole = round->hole;
  const bool replay_now = cam != nullptr && cam->replay.has_value();
  // Also counts the first update after a replay, so replay_seen has to be read before it is
  // overwritten.
  const bool replay_busy = replay_now || t.replay_seen;
  t.replay_seen = replay_now;
  // Requests are taken and cleared even when no trip is on, so an old click cannot act on a later
  // trip.
  const TravelRequests requests{t.want_auto, t.want_ready, t.want_skip};
  t.want_auto = t.want_ready = t.want_skip = false;

  // A missing mode or camera mode does not rule out being on the course.
  const bool on_course = (mode == nullptr || !mode->range()) && (cam_mode == nullptr || *cam_mode == CamMode::Auto);
  const CurrentBall ball = current_ball(*round);
  const Point2d ball_xy{ball.pos[0], ball.pos[1]};

  if (t.phase == Phase::Idle) {
    BeginCheck check;
    check.replay_busy = replay_busy;
    check.pause_ended = pause_ended;
    check.mode = settings->travel;
    check.round_on_course = on_course;
    check.round_over = round->over;
    check.choice_pending = round->pending_choice.has_value();
    check.shot_in_flight = shot->flight.has_value();
    check.launch_pending = shot->pending.has_value();
    check.next_ball = ball_xy;
    if (trip_begins(t, check)) {
      // shot_start is dereferenced unchecked, so trip_begins may only say yes when it is set. It
      // is cleared further down, after this use, once the pause has ended.
      const Point2d from{t.shot_start->x, t.shot_start->y};
      if (auto line = start_trip(t, *course, settings->travel == TravelMode::Cart, from, ball_xy,
                                 settings->travel_autostart, hole_changed)) {
        log_info(world, *line);
      }
    }
  }
  if (pause_ended) t.shot_start.reset();
  // A trip already marked as ended is left alone until travel_apply has wound it down.
  if (t.phase == Phase::Idle || t.end) return;

  // Input (also needed by the skip check: Space).
  const bool keyboard_taken = flags != nullptr && flags->keyboard_captured;
  const bool over_ui = flags != nullptr && flags->pointer_over_ui;
  static const engine::ButtonInput<engine::KeyCode> no_keys;
  static const engine::ButtonInput<engine::Key> no_logical;
  static const engine::ButtonInput<engine::MouseButton> no_mouse;
  const auto* keys = world.try_resource<engine::ButtonInput<engine::KeyCode>>();
  const auto* logical = world.try_resource<engine::ButtonInput<engine::Key>>();
  const auto* mouse = world.try_resource<engine::ButtonInput<engine::MouseButton>>();
  const auto* motion = world.try_resource<engine::AccumulatedMouseMotion>();
  const TravelInput in = read_travel_input(keys ? *keys : no_keys, logical ? *logical : no_logical,
                                           mouse ? *mouse : no_mouse, motion ? motion->delta : glm::vec2(0.0f),
                                           keyboard_taken, over_ui, requests);

  // A trip is dropped when its premises change: a new shot, a replay, the course left, the round
  // over, or a travel setting that no longer matches this trip. It also ends if the ball is more
  // than 1 m from the target, so a shift of 1.5 m ends it and 0.5 m does not.
  const bool skip = shot->flight || shot->pending || !on_course || round->over ||
                    settings->travel == TravelMode::Teleport || replay_now ||
                    (settings->travel == TravelMode::Cart) != t.cart || dist(ball_xy, t.target) > 1.0 || in.skip;
  // Comes before the skip return, so a flyover is cancelled and noted in flyover_held even if the
  // trip ends in this same update.
  if (t.new_hole && t.elapsed < 0.6f && cam != nullptr && cam->flyover) {
    cam->flyover.reset();
    t.flyover_held = true;
  }
  if (skip) {
    t.end = TripEnd::Skipped;
    return;
  }
  std::vector<TravelSound> steps;
  if (auto line = control_step(t, in, *course, dt, steps)) log_info(world, *line);
  if (!steps.empty()) {
    if (auto* out = world.try_resource_mut<engine::Messages<TravelSound>>()) {
      for (const auto& s : steps) out->write(s);
    }
  }
}

void travel_apply(engine::World& world) {
  auto* tp = world.try_resource_mut<Travel>();
  if (tp == nullptr) return;
  Travel& t = *tp;
  // Iterates over the queue before clearing it; on_exit, by contrast, clears it without
  // despawning.
  for (engine::Entity e : t.to_despawn) world.despawn(e);
  t.to_despawn.clear();

  const auto cam_entity = main_camera(world);
  auto* camera = cam_entity ? world.get_mut<engine::Camera3d>(*cam_entity) : nullptr;
  auto* cam_tr = cam_entity ? world.get_mut<engine::Transform>(*cam_entity) : nullptr;
  const bool camera_missing = camera == nullptr || cam_tr == nullptr;
  // Nothing can travel without a camera: the trip ends at once (as a skip)
  // instead of holding the round in travel for ever.
  if (camera_missing && t.phase != Phase::Idle && !t.end) t.end = TripEnd::Skipped;
  const float dt = world.has_resource<engine::Time>() ? world.resource<engine::Time>().delta() : 0.0f;
  auto* cam = world.try_resource_mut<CamState>();
  CartEngine& cart_engine = world.init_resource<CartEngine>();

  // Saved once per trip, before fov_step below changes the value; without the saved_fov test,
  // later frames would overwrite the original with an altered one.
  if (!camera_missing && t.phase != Phase::Idle && !t.saved_fov) t.saved_fov = camera->fov_y;
  if (t.end) {
    // Without a round the trip's own target serves as the ball, and without an Aim the direction
    // is (0, 1).
    Point2d ball{t.target};
    Point2d aim{0.0, 1.0};
    if (const auto* round = world.try_resource<RoundRes>()) {
      const auto b = current_ball(*round);
      ball = {b.pos[0], b.pos[1]};
    }
    if (const auto* a = world.try_resource<Aim>()) aim = {a->dir[0], a->dir[1]};
    // wind_down only returns what is to be done; the camera, the cart and the flyover are changed
    // here, each only if the result asks for it.
    const TripWindDown down = wind_down(t, ball, aim);
    cart_engine = CartEngine{};
    if (cam != nullptr) {
      cam->travel_active = false;
      cam->snap = down.snap;
    }
    if (down.restore_fov && !camera_missing) camera->fov_y = *down.restore_fov;
    if (down.remove_cart) world.despawn(*down.remove_cart);
    if (down.restart_flyover && cam != nullptr) {
      const auto* course = world.try_resource<Course>();
      const auto* round = world.try_resource<RoundRes>();
      const auto* origin = world.try_resource<Origin>();
      if (course && round && origin) view::start_flyover(*cam, *course, *round, *origin);
    }
  }
  // Checked after the wind-down, so a trip without a camera still gets ended.
  if (camera_missing) {
    if (cam != nullptr) cam->travel_active = false;
    return;
  }
  // Called before the Idle return, so it also runs when no trip is on.
  camera->fov_y = fov_step(t, camera->fov_y, dt);
  if (t.phase == Phase::Idle) {
    if (cam != nullptr) cam->travel_active = false;
    return;
  }
  if (cam != nullptr) cam->travel_active = true;
  // The camera's pose is captured once, before this function moves it, as the starting point for
  // glide.
  if (t.phase == Phase::Started) {
    t.start_view = *cam_tr;
    t.phase = Phase::Running;
  }
  const auto* course = world.try_resource<Course>();
  const Origin origin = world.has_resource<Origin>() ? world.resource<Origin>() : Origin{};
  if (course == nullptr) return;
  Pose view;
  if (!t.cart) {
    cart_engine.running = false;
    const auto* settings = world.try_resource<Settings>();
    // Head bob is on when there are no settings.
    view = walk_view(t, *course, origin, settings == nullptr || settings->head_bob, dt);
  } else {
    const auto* assets = world.try_resource<CartAssets>();
    const CartView cv = cart_view(t, *course, origin, assets ? std::optional(assets->eye) : std::nullopt, dt);
    // The cart is spawned on the first frame that has its assets, already in the current pose;
    // later frames only move it.
    if (!t.cart_entity && assets != nullptr) {
      const CartAssets copy = *assets;
      t.cart_entity = spawn_cart(world, copy, cv.body);
    } else if (t.cart_entity) {
      if (auto* body = world.get_mut<engine::Transform>(*t.cart_entity)) *body = cv.body;
    }
    for (auto [wheel, tr] : world.query<const CartWheel, engine::Transform>()) {
      tr->rotation = wheel_rotation(wheel.front, t.wheel_angle, t.steer);
    }
    if (assets != nullptr) {
      const engine::Transform steering = steering_transform(assets->steering_pose, t.steer);
      for (auto tr : world.query<engine::Transform, engine::With<SteeringWheel>>()) *tr = steering;
    }
    cart_engine.running = true;
    cart_engine.speed = static_cast<float>(t.speed);
    view = cv.eye;
    cam_tr = world.get_mut<engine::Transform>(*cam_entity);  // spawning may move storage
  }
  // Blends from the captured pose towards the walking or cart view according to the elapsed time.
  const Pose p = glide(t.start_view, view, t.elapsed);
  cam_tr->translation = p.translation;
  cam_tr->rotation = p.rotation;
}

void TravelPlugin::build(engine::App& app) {
  app.add_message<TravelSound>();
  app.init_resource<CartEngine>();
  // The systems above return at once when Travel is absent, so inserting it here is what lets them
  // act.
  app.insert_resource(Travel::with_speed_factor(speed_factor));
  app.add_systems(engine::Startup, setup_cart);
  app.add_systems(engine::OnEnter(AppState::Playing), on_enter_system);
  app.add_systems(engine::OnExit(AppState::Playing), on_exit_system);
}

}  // namespace quorvane::travel
