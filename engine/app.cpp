/*
 * Runs the application frame by frame: update takes the schedules in a fixed order over the one
 * world, with state transitions between PreUpdate and Update. A schedule is created by the first
 * add_systems for its label, and running a label that has none does nothing. Unless a runner is
 * set and takes over the loop, run repeats update until an AppExit message is read.
 */
#include "engine/app.hpp"

namespace engine {

std::string ScheduleLabel::to_string() const {
  switch (kind) {
    case Kind::Startup: return "Startup";
    case Kind::First: return "First";
    case Kind::PreUpdate: return "PreUpdate";
    case Kind::Update: return "Update";
    case Kind::PostUpdate: return "PostUpdate";
    case Kind::GuiPass: return "GuiPass";
    case Kind::Last: return "Last";
    case Kind::FrameEnd: return "FrameEnd";
    case Kind::OnEnter:
      return "OnEnter(" + std::string(state_name) + " " + std::to_string(value) + ")";
    case Kind::OnExit:
      return "OnExit(" + std::string(state_name) + " " + std::to_string(value) + ")";
    case Kind::Custom: return std::string(state_name);
  }
  return "?";
}

App::App() {
  add_message<AppExit>();
  // The resource keeps a raw pointer to this App, which stays right because App can be neither
  // copied nor moved.
  world_.insert_resource(Schedules{this});
}

void Schedules::run(ScheduleLabel label) const { app->run_schedule(label); }

App& App::add_systems(ScheduleLabel label, const SystemConfig& config, std::source_location where) {
  auto it = schedules_.find(label);
  if (it == schedules_.end()) it = schedules_.emplace(label, Schedule(label.to_string())).first;
  it->second.add(config, where);
  return *this;
}

void App::run_schedule(ScheduleLabel label) {
  auto it = schedules_.find(label);
  if (it != schedules_.end()) it->second.run(world_);
}

std::vector<std::string> App::system_order(ScheduleLabel label) {
  auto it = schedules_.find(label);
  return it == schedules_.end() ? std::vector<std::string>{} : it->second.order();
}

void App::update() {
  if (!started_) {
    // Set before Startup runs, so a plugin added by a startup system is already refused.
    started_ = true;
    run_schedule(Startup);
    for (auto& enter : initial_enters_) enter(*this);
  }
  for (auto& turn : message_updates_) turn(world_);
  run_schedule(First);
  run_schedule(PreUpdate);
  for (auto& t : transitions_) t(*this);
  run_schedule(Update);
  run_schedule(PostUpdate);
  run_schedule(GuiPass);
  run_schedule(Last);
  run_schedule(FrameEnd);
}

std::optional<AppExit> App::exit_requested() {
  auto* m = world_.try_resource<Messages<AppExit>>();
  if (!m) return std::nullopt;
  std::optional<AppExit> out;
  for (const AppExit& e : exit_cursor_.read(*m)) {
    // The first message is kept unless it is a success and an error follows: codes 0, 3, 5 give 3.
    if (!out || (out->is_success() && !e.is_success())) out = e;
  }
  return out;
}

AppExit App::run() {
  if (runner_) return runner_(*this);
  for (;;) {
    update();
    if (auto e = exit_requested()) return *e;
  }
}

std::optional<AppExit> App::run_frames(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    update();
    if (auto e = exit_requested()) return e;
  }
  return std::nullopt;
}

}  // namespace engine
