/*
 * Draws the short messages, the help window and the launch-monitor status, and works out where the
 * round's messages fit. hud_toasts() drops the oldest messages until hud_toasts_lane() finds room;
 * the lane asks back through a callback how tall they are at a given width, and toasts_height()
 * answers. toasts_window() draws boxes at a given anchor and width. It must keep the same text
 * size, wrapping and padding as toasts_height(), or the room found would not match what is drawn.
 */
#include "quorvane/ui/toasts.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <string>

#include "common/format.hpp"
#include "engine/gfx/gui_report.hpp"
#include "quorvane/play/sources.hpp"

namespace quorvane::ui {
namespace {

// The array size is fixed: adding or removing a row means changing the count, otherwise the build
// fails or empty rows appear at the end.
constexpr std::array<HelpRow, 19> help_table{{
    {"Launch monitor", "Open Connect sur 127.0.0.1:921 (comme pour GSPro)"},
    {"Espace", "tir clavier vers la cible (ou passer l'animation)"},
    {"← → (Maj = fin)", "viser"},
    {"Q / E", "club précédent / suivant"},
    {"R", "réinitialiser la visée"},
    {"M", "mulligan (annule le dernier coup)"},
    {"X", "ramasser la balle"},
    {"B", "rejouer le coup (+1)"},
    {"K", "match play : concéder le putt"},
    {"O / P", "survol du trou / replay du dernier coup"},
    {"Trajet", "ZQSD/WASD, flèches, souris · T : auto · Entrée : prêt · Espace : passer"},
    {"F5", "caméra libre (flèches, PgUp/PgDn, clic droit)"},
    {"G", "flèches de pente sur le green"},
    {"Carte", "clic : viser · Maj+clic : drop (+1)"},
    {"1 à 4", "scramble : choisir la balle"},
    {"C", "caméra : auto / vue du trou / green"},
    {"+ / −", "vitesse de l'animation"},
    {"Tab", "carte de score"},
    {"Échap", "menu"},
}};

constexpr float toast_text_size = 19.0f;

// The text's wrapping width in boxes at most `max_width` wide with the
// window's margin around them (0: no wrapping).
float toast_wrap_width(float max_width) {
  if (!(max_width > 0.0f)) return 0.0f;
  // Four paddings come off: both sides of the window and both sides of the box inside it. With a
  // padding of 10, a lane of 300 leaves 260 for the text; very narrow lanes stop at 40.
  return std::max(max_width - 4.0f * ImGui::GetStyle().WindowPadding.x, 40.0f);
}

void text_view(std::string_view text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }

}  // namespace

ImVec4 to_imvec4(const Rgba& c) {
  return ImVec4(static_cast<float>(c[0]) / 255.0f, static_cast<float>(c[1]) / 255.0f,
                static_cast<float>(c[2]) / 255.0f, static_cast<float>(c[3]) / 255.0f);
}

void sized_text(std::string_view text, float size, std::optional<Rgba> colour) {
  const float base = ImGui::GetFont()->FontSize;
  // The scale is relative to the font's own size: 19 on a font of 15 gives about 1.27. A size of 0
  // leaves the window's scale alone; otherwise it ends at 1, so a scale set by the caller is lost.
  const bool scaled = base > 0.0f && size > 0.0f;
  if (scaled) ImGui::SetWindowFontScale(size / base);
  if (colour) ImGui::PushStyleColor(ImGuiCol_Text, to_imvec4(*colour));
  text_view(text);
  if (colour) ImGui::PopStyleColor();
  if (scaled) ImGui::SetWindowFontScale(1.0f);
}

// On a 1920 x 1080 display the menu anchor (pivot 0.5, 1 and offset 0, -100) gives (960, 980).
ImVec2 anchor_position(const Anchor& anchor, ImVec2 size) {
  return ImVec2(size.x * anchor.pivot.x + anchor.offset.x, size.y * anchor.pivot.y + anchor.offset.y);
}

ToastsLane hud_toasts_lane(ImVec2 display, std::span<const Box> obstacles,
                           const std::function<float(float)>& height_for) {
  const Anchor top = hud_toasts_anchor();
  const float centre = display.x * 0.5f;
  const float lo = window_gap, hi = std::max(display.x - window_gap, lo);
  const float floor = display.y - window_gap;
  // The rows tried, top first: the anchor's, then just below each window
  // that could be in the way.
  std::vector<float> rows{top.offset.y};
  // A window that ends above the anchor's row cannot push the messages down, so it adds no row.
  for (const Box& b : obstacles)
    if (b.y1 + window_gap > top.offset.y) rows.push_back(b.y1 + window_gap);
  std::sort(rows.begin(), rows.end());
  std::optional<ToastsLane> widest;
  float widest_width = -1.0f;
  for (const float y : rows) {
    // The messages grow taller as they narrow: the room is looked for again
    // at the height they take in the room found, until it holds. A row
    // where it never does (taller in each narrower room) has no room.
    Span span{lo, hi};
    float height = height_for(span.width());
    bool holds = false;
    for (int i = 0; i < 4 && !holds; ++i) {
      const Span found = free_span(lo, hi, y, y + height, obstacles, centre, toasts_min_lane);
      holds = found == span;
      span = found;
      height = height_for(span.width());
    }
    if (!holds) continue;
    ToastsLane lane{top, span.width()};
    lane.anchor.offset.y = y;
    // The anchor's point is the middle of the screen, so the offset counts from there: a room from
    // 20 to 620 on a display 1000 wide gives 320 - 500 = -180.
    lane.anchor.offset.x = (span.x0 + span.x1) * 0.5f - centre;
    // Centred on the screen whenever the room around its middle allows.
    // Narrower there, the messages wrap to more rows: the room is checked
    // again at the height they then take.
    const float half = std::min(centre - span.x0, span.x1 - centre);
    if (2.0f * half >= toasts_min_lane) {
      const float centred = height_for(2.0f * half);
      const Span room = free_span(lo, hi, y, y + centred, obstacles, centre, toasts_min_lane);
      if (room.x0 <= centre - half && centre + half <= room.x1) {
        lane.anchor.offset.x = 0.0f;
        lane.max_width = 2.0f * half;
        // The fit test below must use the height at the width finally chosen.
        height = centred;
      }
    }
    const bool fits = y + height <= floor;
    if (fits && lane.max_width >= toasts_min_lane) return lane;
    // A lane that gets here on the screen is narrower than toasts_min_lane. The strict comparison
    // keeps the upper row when two are equally wide.
    if (fits && lane.max_width > widest_width) {
      widest = lane;
      widest_width = lane.max_width;
    }
  }
  // Nowhere wide enough: the widest room that keeps them on the screen.
  if (widest) {
    widest->fits = false;
    return *widest;
  }
  // No row held the messages within the screen: gives the anchor's own place at full width, marked
  // as not fitting so that hud_toasts() tries fewer messages.
  return {top, std::max(hi - lo, 0.0f), false};
}

ShownToasts hud_toasts(std::span<const Toast> entries, ImVec2 display, std::span<const Box> obstacles) {
  ShownToasts out{entries, {}};
  // Each pass leaves out one more of the oldest messages. If none fits, the loop ends with the
  // newest alone and `fits` false; without entries the default lane is returned.
  for (std::size_t oldest = 0; oldest < entries.size(); ++oldest) {
    out.entries = entries.subspan(oldest);
    // The callback reads `out.entries` by reference, so the line above must set it first.
    out.lane = hud_toasts_lane(display, obstacles, [&](float width) { return toasts_height(out.entries, width); });
    if (out.lane.fits) break;
  }
  return out;
}

float toasts_height(std::span<const Toast> entries, float max_width) {
  if (entries.empty() || !ImGui::GetCurrentContext()) return 0.0f;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImFont* font = ImGui::GetFont();
  // Each box below adds one spacing, but the last has none after it, hence one comes off first.
  // With padding 10, spacing 4 and two texts 19 high: 16 + 2 * (19 + 20 + 4) = 102.
  float height = 2.0f * style.WindowPadding.y - style.ItemSpacing.y;
  const float wrap = toast_wrap_width(max_width);
  for (const Toast& entry : entries) {
    const ImVec2 text = font->CalcTextSizeA(toast_text_size, FLT_MAX, wrap, entry.text.data(),
                                            entry.text.data() + entry.text.size());
    height += text.y + 2.0f * style.WindowPadding.y + style.ItemSpacing.y;
  }
  return height;
}

void toasts_window(std::span<const Toast> entries, const Anchor& anchor, float max_width) {
  if (entries.empty()) return;
  const ImGuiIO& io = ImGui::GetIO();
  // Passing the pivot keeps the anchored edge still while the window resizes to its content.
  ImGui::SetNextWindowPos(anchor_position(anchor, io.DisplaySize), ImGuiCond_Always, anchor.pivot);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                 ImGuiWindowFlags_NoInputs;
  if (ImGui::Begin("toasts", nullptr, flags)) {
    // Over every other window, the ones opened on request included: a
    // message is read in its few seconds or never.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    const ImGuiStyle& style = ImGui::GetStyle();
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Toast& entry = entries[i];
      // A framed box from the style: fill and border behind the text.
      const ImVec2 start = ImGui::GetCursorScreenPos();
      // The box can be sized only once the text is laid out, yet must lie behind it: the text goes
      // to channel 1, the box then to channel 0, and the merge draws 0 first.
      list->ChannelsSplit(2);
      list->ChannelsSetCurrent(1);
      ImGui::SetCursorScreenPos(ImVec2(start.x + style.WindowPadding.x, start.y + style.WindowPadding.y));
      ImGui::BeginGroup();
      const bool wrapped = max_width > 0.0f;
      // The wrap position is an x in window coordinates, not a width, so the cursor's x is added.
      if (wrapped) ImGui::PushTextWrapPos(ImGui::GetCursorPos().x + toast_wrap_width(max_width));
      sized_text(entry.text, toast_text_size);
      if (wrapped) ImGui::PopTextWrapPos();
      ImGui::EndGroup();
      const ImVec2 inner = ImGui::GetItemRectMax();
      const ImVec2 end(inner.x + style.WindowPadding.x, inner.y + style.WindowPadding.y);
      list->ChannelsSetCurrent(0);
      list->AddRectFilled(start, end, ImGui::GetColorU32(ImGuiCol_WindowBg), style.FrameRounding);
      list->AddRect(start, end, ImGui::GetColorU32(ImGuiCol_Border), style.FrameRounding, 0, style.WindowBorderSize);
      list->ChannelsMerge();
      engine::gui_mark_box("toasts/" + std::to_string(i), start, end);
      // Enters one item the size of the whole box into the layout, so that the next box starts
      // below it and the window grows to hold it.
      ImGui::SetCursorScreenPos(start);
      ImGui::Dummy(ImVec2(end.x - start.x, end.y - start.y));
    }
  }
  // ImGui needs End() even when Begin() returned false.
  ImGui::End();
}

std::span<const HelpRow> help_rows() { return help_table; }

void help_window(UiFlags& flags) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  const ImGuiWindowFlags wflags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                  ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                  ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin("Aide", nullptr, wflags)) {
    for (const HelpRow& row : help_table) {
      sized_text(row.key, 0.0f, Rgba{255, 255, 255, 255});
      ImGui::SameLine();
      text_view(row.text);
    }
    if (ImGui::Button("Fermer")) flags.help = false;
  }
  ImGui::End();
}

// A `ready` value without a device is not shown, nor is a device without a port. The keyboard hint
// closes the list in every case.
std::vector<StatusLine> lm_status_lines(std::optional<std::uint16_t> port, std::size_t clients,
                                        const std::optional<std::string>& device, std::optional<bool> ready) {
  std::vector<StatusLine> lines;
  if (!port) {
    lines.push_back({"Open Connect indisponible", Rgba{255, 128, 128, 255}});
  } else {
    lines.push_back({common::format("Open Connect {} : {} capteur(s)", *port, clients),
                     clients > 0 ? Rgba{144, 238, 144, 255} : Rgba{160, 160, 160, 255}});
    if (device) {
      std::string_view suffix;
      if (ready) suffix = *ready ? " — prêt" : " — pas prêt";
      lines.push_back({*device + std::string(suffix), std::nullopt});
    }
  }
  lines.push_back({"Espace : tir clavier — F1 : aide", std::nullopt});
  return lines;
}

std::vector<StatusLine> lm_status_lines(const Oc& oc) {
  if (!oc.server) return lm_status_lines(std::nullopt, 0, oc.device, oc.ready);
  return lm_status_lines(oc.server->local_address().port, oc.server->client_count(), oc.device, oc.ready);
}

void lm_status_window(std::span<const StatusLine> lines) {
  const ImGuiIO& io = ImGui::GetIO();
  // The pivot (1, 0) pins the window's top-right corner 10 points in from the display's, so longer
  // lines grow to the left.
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 10.0f, 10.0f), ImGuiCond_Always, ImVec2(1.0f, 0.0f));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
  if (ImGui::Begin("lm", nullptr, flags)) {
    for (const StatusLine& line : lines) sized_text(line.text, 0.0f, line.colour);
  }
  ImGui::End();
}

}  // namespace quorvane::ui
