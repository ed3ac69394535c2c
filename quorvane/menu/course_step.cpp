// Step 0 of the wizard: the search field, the course cards (walked with the
// arrow keys too) and the selected course's detail panel; and the course
// cards and the course-folders card of the library.
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "common/format.hpp"
#include "common/unicode_case.hpp"
#include "common/unicode_space.hpp"
#include "common/utf8.hpp"
#include "quorvane/course/summary.hpp"
#include "quorvane/menu/library_ui.hpp"
#include "quorvane/menu/system.hpp"
#include "quorvane/menu/wizard.hpp"
#include "quorvane/ui/toasts.hpp"

namespace quorvane::menu {

namespace {

constexpr theme::Color light = theme::opaque(theme::text_light);
constexpr theme::Color muted = theme::opaque(theme::muted);
constexpr theme::Color gold = theme::opaque(theme::gold);

// Rounds and clamps before the cast, since converting a float outside the byte range is undefined.
// A value of 227.5 gives 228, and 300 gives 255.
std::uint8_t ch(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

// The pill is painted straight into the draw list, which does not move the layout. The Dummy of
// the same size at the end claims the space, so SameLine() and the following widgets fall into
// place.
void chip(std::string_view text) {
  const theme::Text t = theme::bold_text_sized(text, 14);
  const ImVec2 ts = t.measure();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImVec2 size(ts.x + 20, ts.y + 6);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), theme::pm(23, 23, 23, 23), 12);
  t.paint(list, ImVec2(pos.x + 10, pos.y + 3));
  ImGui::Dummy(size);
}

std::string copy_date(const library::CourseCopy& copy) {
  if (!copy.modified) return {};
  const auto sys = std::chrono::file_clock::to_sys(*copy.modified);
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
  // Whole days since the epoch, in UTC rather than local time: 90000 seconds gives day 1. Times
  // before the epoch are clamped to day 0, and a copy without a time gets an empty text.
  const auto days = std::chrono::sys_days{} + std::chrono::days{std::max<std::int64_t>(secs, 0) / 86400};
  const std::chrono::year_month_day ymd{days};
  return common::format("{:02}/{:02}/{}", static_cast<unsigned>(ymd.day()), static_cast<unsigned>(ymd.month()),
                        static_cast<int>(ymd.year()));
}

// Tee and pin day are written to the settings at once, while a change of copy or screen is only
// noted in chosen_copy and request for the caller to act on. The entry must have at least one
// copy, as the first one supplies the picture.
void course_detail(MenuParams& p, const library::CourseEntry& entry, std::optional<std::size_t>& chosen_copy,
                   MenuRequest& request) {
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImVec2 pmax(pos.x + width, pos.y + 0.58f * width);
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (auto tex = p.preview(entry.copies.front().folder, library::PreviewSize::Card)) {
    theme::paint_cover(list, pos, pmax, reinterpret_cast<ImTextureID>(tex->id), static_cast<float>(tex->width),
                       static_cast<float>(tex->height), 12, theme::white);
  } else {
    list->AddRectFilled(pos, pmax, theme::pm(13, 13, 13, 13), 12);
  }
  ImGui::Dummy(ImVec2(width, 0.58f * width));
  ImGui::Dummy(ImVec2(1, 6 - ImGui::GetStyle().ItemSpacing.y));
  theme::label(theme::display_text(library::display_name(entry), 34));
  const bool public_names = std::getenv(course::public_names_switch) != nullptr;
  // The facility line is left out when it would only repeat the course name, and also when the
  // public-names switch is set in the environment.
  if (!public_names && entry.facility_name && *entry.facility_name != entry.name) {
    theme::label(theme::plain_text(*entry.facility_name, 18, muted));
  }
  chip(common::format("{} trous", entry.holes_count));
  ImGui::SameLine();
  chip(common::format("par {}", entry.par_total));
  if (auto country = library::country_name(entry)) {
    ImGui::SameLine();
    chip(*country);
  }
  if (!entry.tees.empty()) {
    section_title("Départ de la partie");
    // Lengths are held in metres and divided by 0.9144 for yards, so 300 m is about 328 yd.
    auto item = [&](const library::TeeChoice& t) {
      return p.settings.metric ? common::format("{} ({:.0} m)", t.label, t.length_m)
                               : common::format("{} ({:.0} yd)", t.label, t.length_m / 0.9144);
    };
    // The rank lives in the settings, not with the course, so it can exceed this course's tees.
    // The combo then shows an empty text and the stored rank stays until the player picks a tee.
    const std::string shown = p.settings.tee_rank < entry.tees.size() ? item(entry.tees[p.settings.tee_rank]) : "";
    ImGui::SetNextItemWidth(width - 8);
    if (ImGui::BeginCombo("##tee_rank", shown.c_str())) {
      for (std::size_t i = 0; i < entry.tees.size(); ++i) {
        // Two tees may produce the same text, so the index is what keeps their ids distinct.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(item(entry.tees[i]).c_str(), p.settings.tee_rank == i)) p.settings.tee_rank = i;
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
  }
  section_title("Drapeaux");
  static constexpr std::pair<vask::PinDay, const char*> days[] = {{vask::PinDay::Thursday, "jeudi"},
                                                                  {vask::PinDay::Friday, "vendredi"},
                                                                  {vask::PinDay::Saturday, "samedi"},
                                                                  {vask::PinDay::Sunday, "dimanche"}};
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) ImGui::SameLine();
    // The explicit text size matters: a Selectable without a width fills the rest of the row and
    // leaves no room for the next day.
    if (ImGui::Selectable(days[i].second, p.settings.pin_day == days[i].first, 0,
                          ImGui::CalcTextSize(days[i].second))) {
      p.settings.pin_day = days[i].first;
    }
  }
  if (entry.copies.size() > 1) {
    section_title("Source");
    for (std::size_t i = 0; i < entry.copies.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      const std::string text = common::format("{} · {}", entry.copies[i].source, copy_date(entry.copies[i]));
      // The first copy is the one in use, so it carries the mark and clicking it changes nothing.
      // Another copy is only recorded here; course_step() applies the choice after the panel is
      // drawn.
      if (ImGui::RadioButton(text.c_str(), i == 0) && i > 0) chosen_copy = i;
      ImGui::PopID();
    }
    hint("Le même parcours est présent dans plusieurs dossiers : la copie la plus récente est jouée par défaut.");
  }
  section_title("Données");
  hint(common::format("Qualité : {} · {} avertissement(s)", entry.quality_tier, entry.warnings.size()));
  std::string warnings;
  for (std::size_t i = 0; i < entry.warnings.size(); ++i) warnings += (i ? "\n" : "") + entry.warnings[i];
  // Passing the text through "%s" prints a percent sign in a warning as it stands instead of
  // reading it as a format.
  ImGui::TextWrapped("%s", warnings.c_str());
  ImGui::Dummy(ImVec2(1, 8 - ImGui::GetStyle().ItemSpacing.y));
  if (ImGui::Button("+ Ajouter un golf réel")) request.go_to = MenuGoto{MenuScreen::AddCourse, 0};
  ImGui::SameLine();
  // Only the flag is cleared here; no folder is read while the panel is being drawn.
  if (ImGui::Button("Rafraîchir")) p.lib.scanned = false;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Relire les dossiers de parcours");
}

void empty_detail() {
  section_title("Parcours");
  ImGui::TextUnformatted("Choisissez un parcours dans la liste.");
}

// A folder whose course cannot be read: its name and the error, no picture,
// nothing to click.
void broken_card(ImDrawList* list, const library::CardRect& c, const library::BrokenFolder& broken) {
  // Skipping the drawing does not disturb the layout, because course_cards() has already reserved
  // the whole grid.
  if (!ImGui::IsRectVisible(ImVec2(c.x, c.y), ImVec2(c.x + c.w, c.y + c.h))) return;
  const ImVec2 min(c.x, c.y), max(c.x + c.w, c.y + c.h);
  list->AddRectFilled(min, max, theme::pm(11, 17, 16, 214), 14);
  // The same 0.56 proportion as in course_cards(), so the picture areas line up when both kinds of
  // card share a row.
  const float ph = 0.56f * c.w;
  const ImVec2 pic_max(max.x, min.y + ph);
  list->AddRectFilled(min, pic_max, theme::pm(40, 14, 12, 127), 14, ImDrawFlags_RoundCornersTop);
  const ImVec2 cc((min.x + max.x) / 2, min.y + ph / 2);
  theme::icon(list, ImVec2(cc.x - 21, cc.y - 21), ImVec2(cc.x + 21, cc.y + 21), theme::Icon::Map, {120, 80, 74, 255});
  theme::Text name = theme::display_text(common::decode_utf8_lossy(broken.folder.filename().string()), 26);
  name.wrap = c.w - 28;
  name.paint(list, ImVec2(min.x + 14, pic_max.y + 10));
  theme::Text error = theme::plain_text(broken.error, 14, theme::opaque(theme::error));
  error.wrap = c.w - 28;
  list->PushClipRect(min, max, true);
  // The error sits under the name, whose height counts for 56 at most, and never starts lower than
  // 26 above the card's bottom edge. A name 80 tall puts it 70 below the picture unless that limit
  // is nearer. The clip rectangle cuts off whatever still runs over.
  error.paint(list, ImVec2(min.x + 14, std::min(pic_max.y + 14 + std::min(name.measure().y, 56.0f), max.y - 26)));
  list->PopClipRect();
  list->AddRect(min, max, theme::pm(120, 50, 44, 160), 14, 0, 1);
}

}  // namespace

namespace library {

// Returns indices into library.broken. The needle must already be in lower case, as
// search_needle() makes it, and is compared with the folder name alone; an empty one matches every
// folder.
std::vector<std::size_t> shown_broken(const Library& library, std::string_view needle) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < library.broken.size(); ++i) {
    const std::string name = common::decode_utf8_lossy(library.broken[i].folder.filename().string());
    if (needle.empty() || common::to_lower(name).find(needle) != std::string::npos) out.push_back(i);
  }
  return out;
}

// `shown` holds indices into p.lib.entries, in display order. Its position in that list decides a
// card's slot, while the index itself is what the settings store. Broken folders take the slots
// after the readable courses and cannot be selected.
void course_cards(MenuParams& p, const std::vector<std::size_t>& shown, const CardLayout& layout, bool scroll,
                  MenuRequest& request) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float area_w = ImGui::GetContentRegionAvail().x;
  const std::vector<std::size_t> broken = shown_broken(p.lib, search_needle(p.state.search));
  if (shown.empty()) {
    const EmptyTexts texts = empty_texts(!p.lib.entries.empty());
    ImGui::Dummy(ImVec2(1, 30));
    theme::label(theme::display_text(texts.heading, 32));
    theme::label(theme::plain_text(texts.hint, 18, muted));
    ImGui::Dummy(ImVec2(1, 10));
    if (texts.add_golf_button && ImGui::Button("Ajouter un golf réel")) {
      request.go_to = MenuGoto{MenuScreen::AddCourse, 0};
    }
    // With no course to show but some broken folders, the drawing goes on below the message so
    // that their errors can be read.
    if (broken.empty()) return;
    ImGui::Dummy(ImVec2(1, 10));
  }
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // One Dummy as tall as the full grid gives the scrolling child its range. The cards are then
  // painted at absolute positions, so they need no layout of their own and can be skipped when out
  // of view.
  ImGui::Dummy(ImVec2(std::max(area_w - 14, 1.0f),
                      std::max(grid_height(layout, shown.size() + broken.size()), 1.0f)));
  for (std::size_t j = 0; j < broken.size(); ++j) {
    // Slots continue after the courses: with 5 shown, the first broken folder takes slot 5.
    broken_card(list, card_rect(layout, shown.size() + j, origin.x, origin.y), p.lib.broken[broken[j]]);
  }
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const std::size_t index = shown[k];
    const CourseEntry& entry = p.lib.entries[index];
    const CardRect c = card_rect(layout, k, origin.x, origin.y);
    const bool selected = p.settings.course && *p.settings.course == index;
    // The id comes from the library index rather than the slot, so a card keeps its animation
    // state when a search moves it elsewhere in the grid.
    const ImGuiID id = theme::id_of("card", index);
    // The margins allow for what is drawn outside the card: 4 above for the hover lift, 34 below
    // for the shadow.
    if (!ImGui::IsRectVisible(ImVec2(c.x, c.y - 4), ImVec2(c.x + c.w, c.y + c.h + 34))) {
      // Out of view: asked for its picture (so it is ready when scrolled to),
      // not drawn.
      (void)p.preview(entry.copies.front().folder, PreviewSize::Card);
      if (selected && scroll) ImGui::SetScrollFromPosY(c.y - ImGui::GetWindowPos().y - 8 + ImGui::GetScrollY(), 0.1f);
      continue;
    }
    if (selected && scroll) {
      ImGui::SetScrollFromPosY(c.y - ImGui::GetWindowPos().y - 8 + ImGui::GetScrollY(), 0.1f);
    }
    // The mouse is tested against the card at rest, not the lifted one. Otherwise a pointer on the
    // bottom edge would lose the card as it rises, and the hover would flicker.
    const theme::Response r = theme::interact(id, ImVec2(c.x, c.y), ImVec2(c.x + c.w, c.y + c.h));
    const float vh = theme::animate(id + 1, r.hovered, 0.12f);
    const float vs = theme::animate(id + 2, selected, 0.15f);
    const float y = c.y - 4 * vh;
    const ImVec2 min(c.x, y), max(c.x + c.w, y + c.h);
    theme::blurred_rect(list, ImVec2(min.x, min.y + 10), ImVec2(max.x, max.y + 10), 14,
                        selected ? theme::Color{56, 45, 18, 56} : theme::black_alpha(100), 20 + 14 * vh);
    list->AddRectFilled(min, max, theme::pm(11, 17, 16, 214), 14);
    const float ph = 0.56f * c.w;
    const ImVec2 pic_max(max.x, min.y + ph);
    if (auto tex = p.preview(entry.copies.front().folder, PreviewSize::Card)) {
      // Pictures are dimmed to grey 200 at rest and reach full brightness at 255 when hovered or
      // selected. Halfway through the animation the level is 228.
      const std::uint8_t g = ch(200 + 55 * std::max(vh, vs));
      const theme::CoverUv uv = theme::cover_uv(static_cast<float>(tex->width), static_cast<float>(tex->height), c.w, ph);
      list->AddImageRounded(reinterpret_cast<ImTextureID>(tex->id), min, pic_max, uv.uv0, uv.uv1,
                            theme::pm(g, g, g, 255), 14, ImDrawFlags_RoundCornersTop);
    } else {
      list->AddRectFilled(min, pic_max, theme::pm(18, 34, 26, 127), 14, ImDrawFlags_RoundCornersTop);
      const ImVec2 cc((min.x + max.x) / 2, min.y + ph / 2);
      theme::icon(list, ImVec2(cc.x - 21, cc.y - 21), ImVec2(cc.x + 21, cc.y + 21), theme::Icon::Map,
                  {98, 114, 107, 255});
    }
    theme::gradient_rect(list, ImVec2(min.x, pic_max.y - 50), pic_max, {0, 0, 0, 0}, theme::black_alpha(160), false);
    if (auto country = country_name(entry)) {
      theme::pill(list, min.x + 12, min.y + 12, *country, 12.5f, theme::white, theme::black_alpha(150));
    }
    if (entry.copies.size() > 1) {
      const std::string text = copies_pill(entry.copies.size());
      // The pill is placed by its left edge, so its width is worked out first to align it on the
      // right: the text plus 2 * 0.6 * 12.5 = 15 of padding.
      const float w = theme::bold_text(text, 12.5f, theme::white, 0).measure().x + 2 * 0.6f * 12.5f;
      theme::pill(list, max.x - 12 - w, min.y + 12, text, 12.5f, theme::white, theme::black_alpha(150));
    }
    theme::Text name = theme::display_text(display_name(entry), 26);
    name.wrap = c.w - 28;
    name.paint(list, ImVec2(min.x + 14, pic_max.y + 10));
    const float name_h = std::min(name.measure().y, 56.0f);
    // The name counts for at most 56 in height, and the info line stays at least 26 above the
    // bottom edge, so a long wrapped name cannot push it out of the card.
    const float info_y = std::min(pic_max.y + 14 + name_h, max.y - 26);
    theme::plain_text(card_info_line(entry), 15, muted).paint(list, ImVec2(min.x + 14, info_y));
    // The hover green grows with the animation to 0.6 at most, and vs then blends it into gold, so
    // a selected card ends up gold whether hovered or not.
    const theme::Color idle = r.hovered ? theme::fade_color(theme::opaque(theme::green), std::min(1.0f, 0.6f * vh))
                                        : theme::Color{26, 30, 29, 30};
    list->AddRect(min, max, theme::pm(theme::mix(idle, gold, vs)), 14, 0, 1 + 1.5f * vs);
    // The badge grows with the selection animation, its disc from nothing to a radius of 15, and
    // is skipped while too small to see.
    if (vs > 0.01f) {
      const ImVec2 dc(max.x - 22, pic_max.y);
      list->AddCircleFilled(dc, 15 * vs, theme::pm(gold), 24);
      list->AddCircle(dc, 15 * vs, theme::pm(8, 13, 12), 24, 2);
      const float half = 7 * vs;
      theme::icon(list, ImVec2(dc.x - half, dc.y - half), ImVec2(dc.x + half, dc.y + half), theme::Icon::Check,
                  {30, 22, 6, 255});
    }
    // A double click also selects, so the setup step it opens next has this course even if no
    // single click was reported first.
    if (r.clicked || r.double_clicked) p.settings.course = index;
    if (r.double_clicked) request.go_to = MenuGoto{MenuScreen::Setup, 1};
  }
}

void folders_card(MenuParams& p, MenuRequest& request) {
  section_title("Dossiers de parcours");
  hint(found_line(p.lib.entries.size()));
  for (const std::filesystem::path& folder : listed_folders(p.roots.folders)) {
    theme::label(theme::plain_text(folder.string(), 14.04f, muted));
  }
  for (const UnusableFolder& unusable : unusable_added_folders(p.roots)) {
    theme::label(theme::plain_text(unusable.problem, 14.04f, theme::opaque(theme::error)));
  }
  section_title("Ajouter un dossier");
  text_field("##folder_text", p.state.folder_text, "C:\\…\\mes-parcours", ImGui::GetContentRegionAvail().x);
  // The buttons only fill in this request; apply_folder_request() then handles it in one place,
  // and on frames without a click it receives an empty one.
  FolderRequest folders;
  ImGui::BeginDisabled(!can_add_folder(p.state.folder_text));
  if (ImGui::Button("Ajouter le dossier")) folders = add_folder_request(p.state.folder_text);
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (ImGui::Button("Rafraîchir la liste")) folders.refresh = true;
  apply_folder_request(folders, p.roots, p.state, p.lib);
  if (folders.add_folder) {
    // Kept for the next runs too, even while it cannot be read yet.
    const std::filesystem::path added(*folders.add_folder);
    // The folder is checked again here so that the toast can tell about a problem with it; the
    // folder is saved in either case.
    push_toast_owned(p.toasts, added_folder_toast(added, folder_problem(added)));
    p.save_with_folder(*folders.add_folder);
  }
  ImGui::Dummy(ImVec2(1, 10));
  theme::label(theme::plain_text(
      "Les parcours générés sont des répliques non officielles (données OpenStreetMap, ODbL) : usage privé.", 14.04f,
      muted));
  ImGui::Dummy(ImVec2(1, 6));
  if (ImGui::Button("Voir les parcours")) request.go_to = MenuGoto{MenuScreen::Setup, 0};
}

}  // namespace library

// Trimming makes a search of blanks an empty needle, which hides nothing, and the lower case
// matches what shown_broken() compares against.
std::string search_needle(std::string_view search) { return common::to_lower(common::trim(search)); }

// `selected` and the result are library indices, but the move is made between positions in
// `shown`, so the keys follow the filtered grid. Nothing is returned when no arrow was pressed or
// no card is shown. At either end the same course may come back.
std::optional<std::size_t> course_key_move(const std::vector<std::size_t>& shown, std::optional<std::size_t> selected,
                                           std::size_t columns, const MenuNav& nav) {
  if (shown.empty()) return std::nullopt;
  long k = 0;
  // Only one direction counts per call, with right before left, then down, then up.
  if (nav.right) k = 1;
  else if (nav.left) k = -1;
  else if (nav.down) k = static_cast<long>(columns);
  else if (nav.up) k = -static_cast<long>(columns);
  else return std::nullopt;
  long e = -1;
  if (selected) {
    const auto it = std::find(shown.begin(), shown.end(), *selected);
    // A selected course that the search has filtered out has no position, so e stays -1 and the
    // move starts as if nothing were selected.
    if (it != shown.end()) e = it - shown.begin();
  }
  long d = 0;
  if (e < 0) {
    // Starting from -1, down adds one row: with 4 columns it lands on position 3. The other keys
    // go to the first card.
    d = nav.down && !nav.right && !nav.left ? static_cast<long>(columns) - 1 : 0;
  } else {
    d = e + k;
  }
  // Moves stop at the ends instead of wrapping. With 10 cards in 4 columns, down from position 8
  // aims at 12 and lands on 9; up from position 2 aims at -2 and lands on 0.
  d = std::clamp(d, 0L, static_cast<long>(shown.size()) - 1);
  return shown[static_cast<std::size_t>(d)];
}

void course_step(MenuParams& p, Rect content, MenuRequest& request, bool& confirm) {
  const float left = content.x0, top = content.y0, right = content.x1, bottom = content.y1;
  const float W = content.width(), A = content.height();
  // The detail panel takes 36% of the width, 440 at most, with a gap of 24 beside it. A width of
  // 1000 gives a panel of 360 and leaves 616 for the grid; at 1600 the cap leaves 1136.
  const float R = right - std::min(0.36f * W, 440.0f) - 24;
  const float G = R - left;
  ImDrawList* list = ImGui::GetWindowDrawList();

  // Search bar.
  const Rect bar{left, top, left + std::min(G, 520.0f), top + 46};
  panel_frame(list, bar, 23);
  theme::icon(list, ImVec2(left + 17, top + 14), ImVec2(left + 35, top + 32), theme::Icon::Search, muted);
  ImGui::SetCursorScreenPos(ImVec2(left + 46, top + 8));
  // panel_frame() has already drawn the bar, so the field's own background and border are hidden.
  // Both pushes must be popped right after the field or they would affect later widgets.
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  text_field("##search", p.state.search, "Rechercher un parcours, un pays…", bar.x1 - 16 - (left + 46));
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
  // Counts the whole library, not the search results.
  const theme::Text count = theme::bold_text(common::format("{} parcours", p.lib.entries.size()), 15, muted, 0);
  const ImVec2 cs = count.measure();
  count.paint(list, ImVec2(R - cs.x, top + 23 - cs.y / 2));

  const std::vector<std::size_t> shown =
      library::filtered_indices(p.lib, 0, p.lib.entries.size(), search_needle(p.state.search));
  const library::CardLayout layout = library::card_layout(G);
  std::optional<std::size_t> selected;
  if (p.settings.course) selected = static_cast<std::size_t>(*p.settings.course);
  // Keys are handled before the cards are drawn, so the new selection is already highlighted in
  // this frame.
  if (auto moved = course_key_move(shown, selected, layout.columns, p.nav)) {
    p.settings.course = *moved;
    p.state.scroll_to_selection = true;
  }
  // Taken and cleared before drawing, so a request scrolls the grid for one frame and the player
  // can then scroll freely.
  const bool scroll = p.state.scroll_to_selection;
  p.state.scroll_to_selection = false;

  ImGui::SetCursorScreenPos(ImVec2(left, top + 62));
  if (ImGui::BeginChild("course_grid", ImVec2(G, std::max(bottom - top - 62, 1.0f)), false)) {
    library::course_cards(p, shown, layout, scroll, request);
  }
  // ImGui requires EndChild() even when BeginChild() returned false, unlike EndCombo(), which
  // belongs inside the condition.
  ImGui::EndChild();

  const float h = card_height("course_detail", A, 200);
  std::optional<std::size_t> chosen_copy;
  const library::CourseEntry* entry = p.selected_entry();
  // The panel works on its own copy of the entry, so it does not depend on the library's storage
  // while it handles clicks.
  const std::optional<library::CourseEntry> copy = entry ? std::optional(*entry) : std::nullopt;
  panel("course_detail", {R + 24, top, right, top + h}, 16, [&] {
    if (copy) course_detail(p, *copy, chosen_copy, request);
    else empty_detail();
  });
  // Applied only once the panel is finished, so the list of copies does not change while it is
  // being drawn.
  if (chosen_copy && p.selected_index()) library::choose_copy(p.lib, *p.selected_index(), *chosen_copy);
  // This step can only withdraw the confirmation: with an empty library there is no course to go
  // on with.
  if (p.lib.entries.empty()) confirm = false;
}

}  // namespace quorvane::menu
