/*
 * Steps the camera mode; Green and Free share the default branch to Auto.
 */
#include "quorvane/play/camera.hpp"

namespace quorvane::inline play {

CamMode next_cam_mode(CamMode mode) {
  switch (mode) {
    case CamMode::Auto: return CamMode::Hole;
    case CamMode::Hole: return CamMode::Green;
    default: return CamMode::Auto;
  }
}

}  // namespace quorvane::play
