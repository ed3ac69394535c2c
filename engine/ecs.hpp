#pragma once
// The whole headless engine in one include.

#include "engine/app.hpp"
#include "engine/commands.hpp"
#include "engine/headless.hpp"
#include "engine/hierarchy.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/messages.hpp"
#include "engine/query.hpp"
#include "engine/schedule.hpp"
#include "engine/state.hpp"
#include "engine/system.hpp"
#include "engine/tasks.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/visibility.hpp"
#include "engine/world.hpp"
