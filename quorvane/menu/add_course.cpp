/*
 * Draws the generation card with Dear ImGui and turns a frame's clicks into at most one background
 * job. Drawing only records wishes in a GenerationAsk; apply_generation_ask starts the job once
 * the list or buttons concerned are drawn, so they are not changed halfway through. The shared
 * GenState drives both sides: a set status means a job is running, which hides the build buttons,
 * disables the search button and makes further asks void.
 */
#include "quorvane/menu/add_course.hpp"

#include <imgui.h>

#include <cmath>
#include <numbers>

#include "common/unicode_space.hpp"
#include "quorvane/menu/system.hpp"
#include "quorvane/menu/widgets.hpp"

namespace quorvane::menu {

namespace {

constexpr theme::Color muted = theme::opaque(theme::muted);

// A turning arc beside the progress line.
void spinner(float radius) {
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImVec2 c(pos.x + radius, pos.y + ImGui::GetTextLineHeight() / 2);
  // Six radians a second, a little under one turn, taken from the clock so that the frame rate
  // does not change the speed.
  const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PathArcTo(c, radius, start, start + 1.5f * std::numbers::pi_v<float>, 20);
  list->PathStroke(theme::pm(theme::opaque(theme::gold)), 0, 2.5f);
  // Draw-list shapes take no room in the layout; this reserves it, so the text after SameLine does
  // not cover the arc.
  ImGui::Dummy(ImVec2(2 * radius, ImGui::GetTextLineHeight()));
}

void small_text(std::string_view text, theme::Color colour) {
  theme::Text t = theme::plain_text(text, 14.04f, colour);
  t.wrap = ImGui::GetContentRegionAvail().x;
  theme::label(t);
}

std::string hit_label(const generate::GolfHit& hit) { return hit.display_name.empty() ? hit.name : hit.display_name; }

}  // namespace

bool can_search(const generate::GenState& state) {
  // size() counts bytes, so an accented letter in UTF-8 counts for two or more.
  return !state.status && common::trim(state.query).size() >= 3;
}

void apply_generation_ask(generate::GenState& state, const generate::Backend& backend, const GenerationAsk& ask) {
  if (state.status) return;
  if (ask.pick) {
    generate::start_inspect(state, backend, *ask.pick);
    return;
  }
  if (ask.search) {
    const std::string typed = state.query;
    // start_search takes its words from state.query, so the trimmed form stands there just for the
    // call.
    state.query = std::string(common::trim(typed));
    generate::start_search(state, backend);
    state.query = typed;  // the field keeps what was typed
    return;
  }
  // The outer optional tells that a build was asked; the inner one may be empty, meaning no course
  // was named.
  if (ask.build && state.inspected) generate::start_build(state, backend, *state.inspected, *ask.build);
}

void add_course_screen(generate::GenState& state, const generate::Backend& backend) {
  GenerationAsk ask;

  text_field("##gen_query", state.query, "nom du golf (ex. Golf de Fontainebleau)", 420);
  // Enter leaves the field and searches, whatever the length.
  const bool enter_left = ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
  ImGui::SameLine();
  ImGui::BeginDisabled(!can_search(state));
  if (ImGui::Button("Chercher")) ask.search = true;
  ImGui::EndDisabled();
  if (enter_left && !state.status) ask.search = true;

  if (state.status) {
    spinner(8);
    ImGui::SameLine();
    ImGui::TextWrapped("%s", state.status->c_str());
    for (const std::string& line : state.progress) small_text(line, muted);
  }
  if (state.message) ImGui::TextWrapped("%s", state.message->c_str());

  if (!state.hits.empty()) {
    const float row = ImGui::GetTextLineHeightWithSpacing();
    const float height = std::min(260.0f, row * static_cast<float>(state.hits.size()) + 8);
    if (ImGui::BeginChild("gen_hits", ImVec2(0, height), false)) {
      for (std::size_t i = 0; i < state.hits.size(); ++i) {
        const generate::GolfHit& hit = state.hits[i];
        // Two hits with the same label would clash as ImGui ids; the index keeps them apart.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(hit_label(hit).c_str(), state.inspected == hit.osm_ref)) ask.pick = hit.osm_ref;
        ImGui::PopID();
      }
    }
    // EndChild is due even when BeginChild returns false.
    ImGui::EndChild();
  }
  // Returning here keeps the build buttons, which belong to the golf inspected before, from being
  // drawn in the frame of a new pick.
  if (ask.pick && !state.status) {
    apply_generation_ask(state, backend, ask);
    return;
  }
  ask.pick.reset();
  if (state.inspected && !state.status) {
    if (state.golf_courses.empty()) {
      // A bare std::nullopt would clear the whole ask; this sets it with an empty choice inside.
      if (ImGui::Button("Générer ce golf (trous reconstitués)")) ask.build = std::optional<std::string>();
    } else {
      for (std::size_t i = 0; i < state.golf_courses.size(); ++i) {
        const generate::GolfCourse& c = state.golf_courses[i];
        ImGui::PushID(static_cast<int>(i));
        const std::string label = "Générer « " + c.name + " » (" + std::to_string(c.holes) + " trous)";
        if (ImGui::Button(label.c_str())) ask.build = generate::course_choice(c.name);
        ImGui::PopID();
      }
    }
    small_text("Sources ouvertes : IGN (France), USGS (États-Unis), OpenStreetMap. Réplique non officielle, usage privé.",
               muted);
  }
  apply_generation_ask(state, backend, ask);
}

void add_course_card(MenuParams& p, MenuRequest& /*request*/) {
  section_title("Générer un parcours");
  ImGui::TextWrapped(
      "Tapez le nom du golf, choisissez le parcours : il est construit en 1 à 2 minutes depuis les données ouvertes "
      "(relief lidar, photos aériennes, OpenStreetMap), puis apparaît dans la liste.");
  small_text("France, États-Unis, Canada, Royaume-Uni, Belgique (Flandre), Pays-Bas, Allemagne, Suisse, Espagne, Japon ; "
             "relief simplifié ailleurs.",
             muted);
  ImGui::Dummy(ImVec2(1, 8));
  add_course_screen(p.gen, p.world.resource<generate::Backend>());
}

}  // namespace quorvane::menu
