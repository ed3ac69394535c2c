// The one camera state and the camera modes. The cameras, travel, the
// screenshot tours and the VR rig write them; the shot pipeline's keys read
// them (no aiming while the camera is busy, C/H cycle the mode).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "ballflight/simulate.hpp"
#include "ballflight/vocabulary.hpp"

namespace quorvane::inline play {

using ballflight::Point3;

// The camera mode (one byte): C/H cycle Auto -> Hole -> Green -> Auto and
// Free -> Auto; F5 switches to and from Free.
enum class CamMode : std::uint8_t { Auto = 0, Hole = 1, Green = 2, Free = 3 };

// The C/H key's next mode.
CamMode next_cam_mode(CamMode mode);

struct Flyover {
  std::vector<glm::vec3> path;  // scene points, at least 2
  float elapsed = 0.0f;
  float duration = 4.0f;
};

// A frozen copy of one shot.
struct ShotReplay {
  ballflight::SimResult result;
  double time = 0.0;  // replay clock
  Point3 from{};  // course point where the shot started
  bool putt = false;
};

// The one camera state (resource), reset when a round starts.
struct CamState {
  std::optional<std::size_t> seen_hole;
  std::optional<ShotReplay> replay;
  std::optional<ShotReplay> last_shot;
  std::optional<Flyover> flyover;
  std::optional<glm::vec3> last_ball;
  glm::vec3 free_pos{0.0f};
  float free_yaw = 0.0f;
  float free_pitch = 0.0f;  // -1.5 .. 1.5
  bool snap = false;
  bool travel_active = false;
  bool tour_active = false;
};

}  // namespace quorvane::play
