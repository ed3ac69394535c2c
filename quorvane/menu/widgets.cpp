/*
 * Draws the menus' shared pieces on top of the theme helpers: the page header, the launch monitor
 * pill, key hints, panels and form parts. Most are placed by absolute coordinates and painted into
 * the current window's draw list, while the form parts follow ImGui's layout. Panels size
 * themselves over successive frames: `panel` measures its content and stores a height, and
 * `card_height` reads that height back when the caller next lays the card out. Both must run in
 * the same window and ID scope, because the storage and its keys belong to them.
 */
#include "quorvane/menu/widgets.hpp"

#include <algorithm>
#include <cmath>

#include "common/format.hpp"
#include "quorvane/menu/state.hpp"
#include "quorvane/play/sources.hpp"

namespace quorvane::menu {

namespace {

std::uint8_t ch(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

// The extra "panel_h" scope keeps a stored height from sharing a key with other values held under
// the same name. The resulting id also depends on the ID stack at the time of the call.
ImGuiID panel_key(std::string_view key) {
  ImGui::PushID("panel_h");
  const ImGuiID id = ImGui::GetID(key.data(), key.data() + key.size());
  ImGui::PopID();
  return id;
}

}  // namespace

// ---- header, pill, key hints ----

bool back_button(float x, float y, std::string_view kicker, std::string_view title) {
  // The hit area is the 48 px square around the circle of radius 24 painted below, so the two sets
  // of offsets must move together.
  const ImVec2 min(x + 56, y + 34), max(x + 104, y + 82);
  const theme::Response r = theme::interact("back", min, max);
  const float u = theme::animate("back_h", r.hovered, 0.12f);
  const float v = std::clamp(u, 0.0f, 1.0f);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 c(x + 80, y + 58);
  // `v` blends each channel from the dark resting fill to a green one, 17 to 115 for the green
  // channel, for example. The ring below goes from the faint border to opaque gold in the same
  // way.
  list->AddCircleFilled(c, 24, theme::pm(ch(11 + 9 * v), ch(17 + 98 * v), ch(16 + 51 * v), ch(214 + 16 * v)), 32);
  list->AddCircle(c, 24, theme::pm(ch(26 + 216 * v), ch(30 + 163 * v), ch(29 + 49 * v), ch(30 + 225 * v)), 32,
                  1 + u);
  theme::icon(list, ImVec2(min.x + 15, min.y + 15), ImVec2(max.x - 15, max.y - 15), theme::Icon::ChevronLeft,
              theme::opaque(theme::text_light));
  theme::bold_text(kicker, 13, theme::opaque(theme::gold), 2.2f).paint(list, ImVec2(x + 122, y + 30));
  theme::display_text(title, 40).paint(list, ImVec2(x + 122, y + 46));
  return r.clicked;
}

// A missing port takes precedence over the client count. Only the state with at least one client
// sets `connected`, which turns on the pulsing halo in `launch_monitor_pill`.
PillStatus pill_status(std::optional<std::uint16_t> port, std::size_t clients) {
  if (!port) return {"Open Connect indisponible", {240, 110, 100, 255}, false};
  if (clients >= 1) {
    return {common::format("Launch monitor connecté · {} capteur(s)", clients), theme::opaque(theme::green), true};
  }
  return {common::format("En attente du launch monitor · port {}", *port), theme::opaque(theme::gold), false};
}

PillStatus pill_status(const Oc& oc) {
  if (!oc.server) return pill_status(std::nullopt, 0);
  return pill_status(oc.server->local_address().port, oc.server->client_count());
}

float launch_monitor_pill_width(const Oc& oc) {
  // The 48 is 34 px before the text, where the dot sits, and 14 px after it. `launch_monitor_pill`
  // uses the same sum, so font size and padding must change in both for callers' layouts to match.
  return theme::bold_text(pill_status(oc).text, 15, theme::opaque(theme::text_light), 0).measure().x + 48;
}

theme::Response launch_monitor_pill(float right, float top, const Oc& oc) {
  const PillStatus status = pill_status(oc);
  const theme::Text text = theme::bold_text(status.text, 15, theme::opaque(theme::text_light), 0);
  const float w = text.measure().x + 48;
  // Anchored at its right edge: a longer status text extends the pill to the left.
  const ImVec2 min(right - w, top), max(right, top + 36);
  const theme::Response r = theme::interact("lm_pill", min, max);
  if (r.hovered) ImGui::SetTooltip("Réglages du launch monitor");
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, max, theme::pm(11, 17, 16, 214), 18);
  list->AddRect(min, max, r.hovered ? theme::pm(theme::opaque(theme::gold)) : theme::pm(26, 30, 29, 30), 18, 0, 1);
  const ImVec2 dot(min.x + 20, top + 18);
  if (status.connected) {
    const auto t = static_cast<float>(ImGui::GetTime());
    // The halo's radius swings between 6 and 9 px, about once every 1.3 seconds, and stays visible
    // around the 5 px dot painted over it.
    list->AddCircleFilled(dot, std::abs(std::sin(2.4f * t)) * 3 + 6, theme::pm(13, 50, 30, 64), 24);
  }
  list->AddCircleFilled(dot, 5, theme::pm(status.colour), 16);
  const ImVec2 ts = text.measure();
  text.paint(list, ImVec2(min.x + 34, top + 18 - ts.y * 0.5f));
  return r;
}

// Must add up the same widths as `key_hints`: 14 for the key's padding, 6 before the label and 22
// after each hint, the last one included.
float key_hints_width(const std::vector<KeyHint>& hints) {
  float total = 0;
  for (const KeyHint& h : hints) {
    total += theme::bold_text(h.key, 13, theme::opaque(theme::text_light), 0).measure().x + 14 + 6 +
             theme::plain_text(h.label, 14, theme::opaque(theme::muted)).measure().x + 22;
  }
  return total;
}

void key_hints(ImDrawList* list, float cx, float cy, const std::vector<KeyHint>& hints) {
  struct Laid {
    theme::Text key, label;
    ImVec2 ks, ls;
  };
  // Measured in a first pass because the starting x depends on the total width; the sizes are kept
  // so the second pass need not measure again.
  std::vector<Laid> laid;
  float total = 0;
  for (const KeyHint& h : hints) {
    Laid l{theme::bold_text(h.key, 13, theme::opaque(theme::text_light), 0),
           theme::plain_text(h.label, 14, theme::opaque(theme::muted)), {}, {}};
    l.ks = l.key.measure();
    l.ls = l.label.measure();
    total += l.ks.x + 14 + 6 + l.ls.x + 22;
    laid.push_back(std::move(l));
  }
  float x = cx - total / 2;
  for (const Laid& l : laid) {
    const ImVec2 min(x, cy - 12), max(x + l.ks.x + 14, cy + 12);
    list->AddRectFilled(min, max, theme::pm(20, 20, 20, 20), 6);
    list->AddRect(min, max, theme::pm(46, 46, 46, 46), 6, 0, 1);
    l.key.paint(list, ImVec2(x + 7, cy - l.ks.y / 2));
    l.label.paint(list, ImVec2(max.x + 6, cy - l.ls.y / 2));
    x = max.x + 6 + l.ls.x + 22;
  }
}

// ---- panels ----

void panel_frame(ImDrawList* list, Rect r, float radius, std::optional<theme::Color> body) {
  theme::blurred_rect(list, ImVec2(r.x0, r.y0 + 12), ImVec2(r.x1, r.y1 + 12), radius, theme::black_alpha(90), 36);
  list->AddRectFilled(r.min(), r.max(), theme::pm(body.value_or(theme::Color{11, 17, 16, 214})), radius);
  list->AddRect(r.min(), r.max(), theme::pm(26, 30, 29, 30), radius, 0, 1);
  // Holds the one-pixel highlight along the top edge back from the rounded corners.
  const float inset = radius >= 18 ? 18.0f : 16.0f;
  list->AddRectFilled(ImVec2(r.x0 + inset, r.y0), ImVec2(r.x1 - inset, r.y0 + 1), theme::pm(18, 18, 18, 18));
}

std::optional<float> stored_panel_height(std::string_view key) {
  // Real heights are not negative, so -1 can stand for a panel that has not been stored yet.
  const float v = ImGui::GetStateStorage()->GetFloat(panel_key(key), -1.0f);
  if (v < 0.0f) return std::nullopt;
  return v;
}

void store_panel_height(std::string_view key, float height) {
  ImGui::GetStateStorage()->SetFloat(panel_key(key), height);
}

void panel(std::string_view id, Rect r, float radius, const std::function<void()>& content) {
  panel_frame(ImGui::GetWindowDrawList(), r, radius);
  const ImVec2 inner_min(r.x0 + 26, r.y0 + 20);
  // Twice the 26 and 20 px margins. The floor of 1 matters because `BeginChild` reads a zero or
  // negative size as the remaining space, not as an empty area.
  const ImVec2 inner_size(std::max(r.width() - 52, 1.0f), std::max(r.height() - 40, 1.0f));
  const ImVec2 keep = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(inner_min);
  const std::string name(id);
  float content_h = 0;
  if (ImGui::BeginChild(name.c_str(), inner_size, false)) {
    ImGui::PushItemWidth(260);
    content();
    ImGui::PopItemWidth();
    // The cursor position includes the scroll offset, so this is the full content height even when
    // the child shows only part of it.
    content_h = ImGui::GetCursorPosY();
  }
  // `EndChild` is required even when `BeginChild` returned false.
  ImGui::EndChild();
  ImGui::SetCursorScreenPos(keep);
  // Stored only after `EndChild`, when the parent window is current again; inside the child the
  // value would go to the child's own storage, where `card_height` would not find it.
  store_panel_height(id, stored_height_for(content_h));
}

// Works from the height stored by an earlier `panel` call, so a change in content shows in the
// card's size one layout later.
float card_height(std::string_view id, float available, float minimum) {
  return panel_height(stored_panel_height(id), available, minimum);
}

// ---- form pieces ----

void section_title(std::string_view text) {
  // ImGui adds the item spacing after the dummy, so it is subtracted first: with a spacing of 4, 6
  // + 4 gives the intended 10 px.
  ImGui::Dummy(ImVec2(1, 10 - ImGui::GetStyle().ItemSpacing.y));
  theme::label(theme::bold_text(text, 14, theme::opaque(theme::gold), 1.6f));
  ImGui::Dummy(ImVec2(1, std::max(0.0f, 2 - ImGui::GetStyle().ItemSpacing.y)));
}

void hint(std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, theme::pm_vec(theme::opaque(theme::muted)));
  // A wrap position of 0 means the right edge of the window's content area.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

}  // namespace quorvane::menu

namespace quorvane::menu {

bool text_field(const char* id, std::string& text, const char* hint_text, float width) {
  char buf[512];
  // Leaves one byte for the terminator, so the field holds at most 511 bytes.
  const std::size_t n = std::min(text.size(), sizeof(buf) - 1);
  std::copy_n(text.data(), n, buf);
  buf[n] = 0;
  ImGui::SetNextItemWidth(width);
  if (ImGui::InputTextWithHint(id, hint_text, buf, sizeof(buf))) {
    // The string is replaced only on an edit, so merely showing the field leaves it as it was.
    text = buf;
    return true;
  }
  return false;
}

}  // namespace quorvane::menu
