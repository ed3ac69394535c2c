// The generation card of the add-course page: search a golf by name, pick
// one of the golfs found, read its courses, press the button of the course
// to build, and follow the build's progress. Every action starts one
// background job; the card drains it each frame and never waits on it.
#pragma once

#include <optional>

#include "quorvane/generate/generate.hpp"

namespace quorvane::menu {

struct MenuParams;
struct MenuRequest;

// What the player asked for in one frame of the block.
struct GenerationAsk {
  bool search = false;
  std::optional<generate::OsmRef> pick;  // a hit picked
  std::optional<std::optional<std::string>> build;  // a build, with its course choice
};
// "Chercher" is enabled with no job running and a trimmed query of at
// least 3 bytes.
bool can_search(const generate::GenState& state);
// Starts what was asked (nothing while a job runs): a pick first (the rest
// of the frame's asks are dropped), then a search, then a build.
void apply_generation_ask(generate::GenState& state, const generate::Backend& backend, const GenerationAsk& ask);

// The block itself (after the card's heading texts).
void add_course_screen(generate::GenState& state, const generate::Backend& backend);
// The card content registered for the add-course page.
void add_course_card(MenuParams& p, MenuRequest& request);

}  // namespace quorvane::menu
