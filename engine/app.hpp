#pragma once
// The application: a world, its schedules, plugins, states, messages and
// the frame loop.
//
// Frame order: [first frame only: Startup, then OnEnter of every state's
// initial value] message buffers turn over, First, PreUpdate, state
// changes (OnExit, OnEnter), Update, PostUpdate, GuiPass, Last, FrameEnd.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "engine/messages.hpp"
#include "engine/schedule.hpp"
#include "engine/schedule_label.hpp"
#include "engine/state.hpp"
#include "engine/world.hpp"

namespace engine {

// Request to end the application; send it as a message.
struct AppExit {
  int code = 0;
  static AppExit success() { return {}; }
  static AppExit error(int code) { return {code == 0 ? 1 : code}; }
  bool is_success() const { return code == 0; }
  friend bool operator==(const AppExit&, const AppExit&) = default;
};

class App;

// Resource: runs a schedule of the application from inside a system (a
// custom schedule such as a GUI canvas's pass). Inserted by the application.
struct Schedules {
  App* app = nullptr;
  void run(ScheduleLabel label) const;
};

template <class P>
concept Plugin = requires(P& p, App& app) { p.build(app); };

class App {
 public:
  App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  World& world() { return world_; }
  const World& world() const { return world_; }

  // Runs the plugin's build step now. Adding a plugin once the application
  // has started is a broken invariant.
  template <Plugin P>
  App& add_plugin(P&& plugin, std::source_location where = std::source_location::current()) {
    if (started_) {
      fail("extension ajoutée après la construction de l'application : " +
               std::string(detail::type_name<std::remove_cvref_t<P>>()),
           where);
    }
    plugin.build(*this);
    return *this;
  }
  template <Plugin... Ps>
  App& add_plugins(Ps&&... plugins) {
    (add_plugin(std::forward<Ps>(plugins)), ...);
    return *this;
  }

  template <class T>
  App& insert_resource(T&& value) {
    world_.insert_resource(std::forward<T>(value));
    return *this;
  }
  // Default value, only when no one created the resource before.
  template <class T>
  App& init_resource() {
    world_.init_resource<T>();
    return *this;
  }

  template <class T>
  App& add_message() {
    if (message_types_.insert(detail::type_key<T>()).second) {
      world_.init_resource<Messages<T>>();
      message_updates_.push_back([](World& w) {
        if (auto* m = w.resource_bypass<Messages<T>>()) m->update();
      });
    }
    return *this;
  }

  // Registers state S with its initial value, entered when the application
  // starts.
  template <class S>
  App& insert_state(S initial) {
    static_assert(std::is_enum_v<S>, "un état est une énumération");
    world_.insert_resource(State<S>{initial});
    world_.insert_resource(NextState<S>{});
    if (state_types_.insert(detail::type_key<S>()).second) {
      initial_enters_.push_back([](App& app) {
        app.run_schedule(OnEnter(app.world_.resource<State<S>>().current));
      });
      transitions_.push_back([](App& app) { app.apply_transition<S>(); });
    }
    return *this;
  }
  template <class S>
  App& init_state() {
    return insert_state<S>(S{});
  }

  App& add_systems(ScheduleLabel label, const SystemConfig& config,
                   std::source_location where = std::source_location::current());

  // One frame.
  void update();
  // The frame loop: the runner when one is set (the windowed platform sets
  // one), else frames until an exit is requested.
  AppExit run();
  // At most n frames; gives the exit when one was requested.
  std::optional<AppExit> run_frames(std::size_t n);
  void set_runner(std::function<AppExit(App&)> runner) { runner_ = std::move(runner); }
  // Exit requested since the last call (an error wins over success).
  std::optional<AppExit> exit_requested();

  void run_schedule(ScheduleLabel label);
  // System names of a schedule in their run order (empty when absent).
  std::vector<std::string> system_order(ScheduleLabel label);
  bool started() const { return started_; }

 private:
  template <class S>
  void apply_transition() {
    auto* next = world_.resource_bypass<NextState<S>>();
    if (!next || !next->pending) return;
    S to = *next->pending;
    next->pending.reset();
    auto* state = world_.try_resource<State<S>>();
    if (!state) return;
    S from = state->current;
    if (from == to) return;
    run_schedule(OnExit(from));
    world_.resource_mut<State<S>>().current = to;
    run_schedule(OnEnter(to));
  }

  World world_;
  std::map<ScheduleLabel, Schedule> schedules_;
  std::set<detail::TypeKey> message_types_;
  std::vector<std::function<void(World&)>> message_updates_;
  std::set<detail::TypeKey> state_types_;
  std::vector<std::function<void(App&)>> initial_enters_;
  std::vector<std::function<void(App&)>> transitions_;
  std::function<AppExit(App&)> runner_;
  MessageCursor exit_cursor_;
  bool started_ = false;
};

}  // namespace engine
