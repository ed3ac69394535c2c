// The round-play vocabulary that the settings name (play format, order of
// play, lie of a ball) is ball flight's; the game root uses it under its own
// namespace.
#pragma once

#include "ballflight/vocabulary.hpp"

namespace quorvane::inline settings {

using ballflight::Format;
using ballflight::Lie;
using ballflight::Rotation;

}  // namespace quorvane::settings
