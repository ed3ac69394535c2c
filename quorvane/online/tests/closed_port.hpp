// A port on 127.0.0.1 where nothing listens, for tests of refused
// connections (the generator's test helper, bound without listening).
#pragma once

#include "lindoveau/tests/loopback_port.hpp"

namespace quorvane::testing {

using ClosedPort = lindoveau::testing::LoopbackPort;

}  // namespace quorvane::testing
