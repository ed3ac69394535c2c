#pragma once
// Names of schedules.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "engine/check.hpp"

namespace engine {

struct ScheduleLabel {
  enum class Kind : std::uint8_t {
    Startup,    // once, before the first frame
    First,      // frame start (engine clock)
    PreUpdate,
    Update,
    PostUpdate,  // transform and visibility propagation
    GuiPass,     // immediate-mode windows of the primary window
    Last,
    FrameEnd,    // engine bookkeeping after everything else (input reset)
    OnEnter,
    OnExit,
    Custom,      // a schedule of one's own, run on demand (`custom_schedule`)
  };
  Kind kind = Kind::Update;
  std::uintptr_t state = 0;  // state type, for OnEnter/OnExit; tag type, for Custom
  std::int64_t value = 0;    // state value, for OnEnter/OnExit
  std::string_view state_name{};

  friend bool operator<(const ScheduleLabel& a, const ScheduleLabel& b) {
    return std::tie(a.kind, a.state, a.value) < std::tie(b.kind, b.state, b.value);
  }
  friend bool operator==(const ScheduleLabel& a, const ScheduleLabel& b) {
    return std::tie(a.kind, a.state, a.value) == std::tie(b.kind, b.state, b.value);
  }
  std::string to_string() const;
};

inline constexpr ScheduleLabel Startup{ScheduleLabel::Kind::Startup};
inline constexpr ScheduleLabel First{ScheduleLabel::Kind::First};
inline constexpr ScheduleLabel PreUpdate{ScheduleLabel::Kind::PreUpdate};
inline constexpr ScheduleLabel Update{ScheduleLabel::Kind::Update};
inline constexpr ScheduleLabel PostUpdate{ScheduleLabel::Kind::PostUpdate};
inline constexpr ScheduleLabel GuiPass{ScheduleLabel::Kind::GuiPass};
inline constexpr ScheduleLabel Last{ScheduleLabel::Kind::Last};
inline constexpr ScheduleLabel FrameEnd{ScheduleLabel::Kind::FrameEnd};

template <class S>
ScheduleLabel OnEnter(S value) {
  static_assert(std::is_enum_v<S>, "un état est une énumération");
  return {ScheduleLabel::Kind::OnEnter, reinterpret_cast<std::uintptr_t>(detail::type_key<S>()),
          static_cast<std::int64_t>(value), detail::type_name<S>()};
}
template <class S>
ScheduleLabel OnExit(S value) {
  static_assert(std::is_enum_v<S>, "un état est une énumération");
  return {ScheduleLabel::Kind::OnExit, reinterpret_cast<std::uintptr_t>(detail::type_key<S>()),
          static_cast<std::int64_t>(value), detail::type_name<S>()};
}

// A schedule of one's own, named by a tag type (its debug text is the tag's
// name without namespaces). It runs only when asked: `App::run_schedule`, or
// `Schedules::run` from inside a system.
template <class Tag>
ScheduleLabel custom_schedule() {
  std::string_view name = detail::type_name<Tag>();
  if (auto colons = name.rfind("::"); colons != std::string_view::npos) name.remove_prefix(colons + 2);
  return {ScheduleLabel::Kind::Custom, reinterpret_cast<std::uintptr_t>(detail::type_key<Tag>()), 0, name};
}

}  // namespace engine
