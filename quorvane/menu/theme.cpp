/*
 * Turns premultiplied 8-bit colours, theme fonts and ImGui draw calls into the menus' painted look
 * and its hover behaviour. Fonts are requested once, guarded by `ThemeState::fonts_set`; the
 * families are then looked up by name in the atlas whenever a text is built. Shapes and texts
 * convert their colours through `pm` on the way to the draw list, so a page fade reaches them all.
 * `action_button` ties the parts together: `interact` reports the pointer, `animate` eases the
 * hover state kept in the window's storage, and the shape helpers paint the result from back to
 * front.
 */
#include "quorvane/menu/theme.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "quorvane/files/assets_root.hpp"
#include "quorvane/ui/glyphs.hpp"

namespace quorvane::menu::theme {

namespace {

// Clamps before the cast, because converting a float outside 0 to 255 to an 8-bit integer is
// undefined in C++.
std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

// Null only while no default is set and the atlas is still empty, which is why `Text::measure` and
// `Text::paint` test the font they get from here.
ImFont* default_font() {
  ImGuiIO& io = ImGui::GetIO();
  if (io.FontDefault) return io.FontDefault;
  return io.Fonts->Fonts.empty() ? nullptr : io.Fonts->Fonts[0];
}

ImFont* or_default(ImFont* font) { return font ? font : default_font(); }

}  // namespace

// ---- colours ----

ImU32 pm(Color c) {
  // Zero alpha has no straight form and would divide by zero below, so it becomes plain
  // transparent black.
  if (c.a == 0) return IM_COL32(0, 0, 0, 0);
  const float a = static_cast<float>(c.a);
  // Inside a frame the page's fade (the style's alpha) applies to every
  // painted shape, as it does to the toolkit's own widgets.
  const float fade = ImGui::GetCurrentContext() ? ImGui::GetStyle().Alpha : 1.0f;
  // Undoes the premultiplication: a red of 26 at alpha 30 becomes 26 * 255 / 30 = 221. The cap at
  // 255 covers colours whose channel exceeds their alpha, which would otherwise spill into the
  // neighbouring byte of the packed value.
  auto straight = [a](std::uint8_t v) {
    return static_cast<ImU32>(std::min(255.0f, std::round(static_cast<float>(v) * 255.0f / a)));
  };
  // The fade scales alpha alone. The colour channels are already straight here, so fading them too
  // would darken the shape as well as thin it.
  return IM_COL32(straight(c.r), straight(c.g), straight(c.b),
                  static_cast<ImU32>(std::round(static_cast<float>(c.a) * std::clamp(fade, 0.0f, 1.0f))));
}

// Scales alpha together with the colour channels, which keeps the result premultiplied: the shape
// becomes more transparent, not darker.
Color fade_color(Color c, float factor) {
  // NaN is replaced first because `std::clamp` would let it through, and the later cast to an
  // integer would then be undefined.
  const float f = std::clamp(std::isnan(factor) ? 0.0f : factor, 0.0f, 1.0f);
  auto s = [f](std::uint8_t v) {
    // Adding 0.5 before the truncating cast rounds to nearest: 255 at factor 0.5 gives 127.5 + 0.5
    // = 128.
    return static_cast<std::uint8_t>(std::clamp(static_cast<float>(v) * f + 0.5f, 0.0f, 255.0f));
  };
  return {s(c.r), s(c.g), s(c.b), s(c.a)};
}

// `t` itself is not clamped; a value outside 0 to 1 extrapolates and only the resulting channels
// are limited. For example 26 to 242 at t = 0.5 gives 134.
Color mix(Color a, Color b, float t) {
  auto m = [t](std::uint8_t x, std::uint8_t y) {
    return channel(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t);
  };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// ---- fonts, zoom, style ----

const std::vector<FontFile>& font_files() {
  // Baked at the largest size each family is mostly drawn at: the toolkit
  // scales bitmaps, and scaling down stays sharp where scaling up blurs.
  static const std::vector<FontFile> files = {
      {font_outfit, "Outfit-Regular.ttf", 18.0f},
      {font_outfit_bold, "Outfit-Bold.ttf", 20.0f},
      {font_display, "BigShoulders-Bold.ttf", 48.0f},
      {font_italic, "DejaVuSans-Oblique.ttf", 18.0f},
      {font_mono, "DejaVuSansMono.ttf", 16.0f},
  };
  return files;
}

// Builds the list in the order the atlas will receive it. A font that fails to load is simply left
// out, and `families` later covers the gap by falling back to another face.
std::vector<engine::GuiFontSource> theme_font_sources() {
  const std::vector<std::filesystem::path> candidates = files::asset_candidates();
  const std::vector<ImWchar> ranges = ui::toolkit_glyph_ranges();
  // Asset fonts may lack arrows or the minus sign: DejaVu Sans fills in.
  std::vector<std::uint8_t> fallback;
  if (auto dejavu = files::debian_theme_font("Outfit-Regular.ttf")) {
    if (auto bytes = engine::read_font_file(*dejavu)) fallback = std::move(*bytes);
  }
  std::vector<engine::GuiFontSource> out;
  auto add = [&](std::string_view name, std::string_view file, float pixels) {
    auto font = files::load_theme_font(file, candidates);
    if (!font) return;
    out.push_back({std::string(name), std::move(font->bytes), pixels, false, ranges});
    // The merged entry has to come directly after its base font, since ImGui merges glyphs into
    // the font added just before. It is added only for fonts that came from the asset folder, and
    // only if the fallback bytes could be read.
    if (font->from_assets && !fallback.empty()) {
      out.push_back({std::string(name) + "+dejavu", fallback, pixels, true, ranges});
    }
  };
  // The default font first: the HUD and the toolkit's own widgets use it
  // at the size they were laid out for.
  add(font_text, "Outfit-Regular.ttf", 16.0f);
  for (const FontFile& f : font_files()) add(f.name, f.file, f.bake_pixels);
  return out;
}

// Looks each font up by name on every call, so no pointer is kept here across an atlas rebuild.
// Bold, italic and mono fall back to the regular Outfit face, display falls back to bold Outfit,
// and whatever is still null ends at the default font.
Families families(const ImFontAtlas& atlas) {
  ImFont* outfit = engine::find_gui_font(atlas, font_outfit);
  ImFont* outfit_bold = engine::find_gui_font(atlas, font_outfit_bold);
  ImFont* display = engine::find_gui_font(atlas, font_display);
  ImFont* italic = engine::find_gui_font(atlas, font_italic);
  ImFont* mono = engine::find_gui_font(atlas, font_mono);
  Families f;
  f.proportional = or_default(outfit);
  f.bold = or_default(outfit_bold ? outfit_bold : outfit);
  f.display = or_default(display ? display : outfit_bold);
  f.italic = or_default(italic ? italic : outfit);
  f.mono = or_default(mono ? mono : outfit);
  return f;
}

ImFont* display_family() { return families(*ImGui::GetIO().Fonts).display; }
ImFont* bold_family() { return families(*ImGui::GetIO().Fonts).bold; }
ImFont* proportional_family() { return families(*ImGui::GetIO().Fonts).proportional; }
ImFont* italic_family() { return families(*ImGui::GetIO().Fonts).italic; }
ImFont* mono_family() { return families(*ImGui::GetIO().Fonts).mono; }

float target_zoom(ui::ThemeKind kind, float height) {
  if (kind == ui::ThemeKind::Hud) return 1.0f;
  // Rounded to 1/50 before the clamp, so that the floor stays exactly 0.75.
  return std::clamp(std::round(height / 900.0f * 50.0f) / 50.0f, 0.75f, 2.2f);
}

namespace {

// Replaces the whole source list and raises `pending`. With no `GuiFonts`, or with nothing loaded,
// it leaves the existing fonts untouched.
void ask_for_fonts(engine::GuiFonts* fonts) {
  if (!fonts) return;
  std::vector<engine::GuiFontSource> sources = theme_font_sources();
  // No font at all: the toolkit's own (or the one installed before) stays.
  if (sources.empty()) return;
  fonts->fonts = std::move(sources);
  fonts->pending = true;
}

}  // namespace

void request_theme_fonts(engine::OptResMut<engine::GuiFonts> fonts, engine::ResMut<ThemeState> state) {
  // Without a `GuiFonts` resource the flag stays false, so a later `apply_theme` call can still
  // make the request.
  if (!fonts || state->fonts_set) return;
  state->fonts_set = true;
  ask_for_fonts(&*fonts);
}

bool apply_theme(ThemeState& state, engine::GuiFonts* fonts, engine::GuiZoom* zoom, ui::ThemeKind kind) {
  // `fonts_set` records that the fonts were asked for, not that they loaded. It is set even when
  // `fonts` is null or no source is found, so the false answer comes at most once per state and
  // the menu cannot stay blank. If `request_theme_fonts` ran first, this branch is skipped.
  if (!state.fonts_set) {
    state.fonts_set = true;
    ask_for_fonts(fonts);
    return false;
  }
  if (zoom) {
    const float current = zoom->factor > 0.0f ? zoom->factor : 1.0f;
    // `DisplaySize` is multiplied by the current factor to get back to the window's height before
    // zoom; otherwise the zoom would feed into its own target. A height of 1000 gives 1.111,
    // rounded to 56/50 = 1.12.
    const float target = target_zoom(kind, ImGui::GetIO().DisplaySize.y * current);
    // The tolerance is well below the 0.02 step between targets, so it ignores float noise but
    // lets a real change through.
    if (std::abs(current - target) > 0.005f) zoom->factor = target;
    // The menus fill the whole window (a round may have kept the GUI to a square).
    if (kind == ui::ThemeKind::Menu && zoom->area_size != glm::vec2(0.0f)) {
      zoom->area_origin = glm::vec2(0.0f);
      zoom->area_size = glm::vec2(0.0f);
    }
  }
  ui::apply_theme(kind);
  return true;
}

// ---- texts ----

namespace {

// Advance of one line of text with extra letter spacing.
float spaced_width(const ImFont* font, float size, std::string_view text, float spacing) {
  float w = 0.0f;
  const float scale = size / font->FontSize;
  const char* s = text.data();
  const char* end = s + text.size();
  int count = 0;
  while (s < end) {
    unsigned int c = 0;
    s += ImTextCharFromUtf8(&c, s, end);
    if (c == 0) break;
    w += font->GetCharAdvance(static_cast<ImWchar>(c)) * scale + spacing;
    ++count;
  }
  return count > 0 ? w - spacing : 0.0f;
}

}  // namespace

ImVec2 Text::measure() const {
  ImFont* f = or_default(font);
  if (!f) return ImVec2(0, 0);
  // ImGui has no letter spacing, so a spaced single line is measured by hand with the same
  // advances that `paint` uses. Empty spaced text still reports a height of `size`.
  if (spacing != 0.0f && wrap <= 0.0f && text.find('\n') == std::string::npos) {
    return ImVec2(spaced_width(f, size, text, spacing), size);
  }
  return f->CalcTextSizeA(size, FLT_MAX, wrap, text.data(), text.data() + text.size());
}

void Text::paint(ImDrawList* list, ImVec2 top_left) const {
  ImFont* f = or_default(font);
  if (!f || text.empty()) return;
  const ImU32 col = pm(colour);
  // Wrapping takes precedence: with a wrap width set, ImGui lays the text out and `spacing` has no
  // effect.
  if (spacing == 0.0f || wrap > 0.0f) {
    list->AddText(f, size, top_left, col, text.data(), text.data() + text.size(), wrap);
    return;
  }
  const float scale = size / f->FontSize;
  ImVec2 pos = top_left;
  const char* s = text.data();
  const char* end = s + text.size();
  while (s < end) {
    unsigned int c = 0;
    s += ImTextCharFromUtf8(&c, s, end);
    if (c == 0) break;
    // Newlines are handled by hand on this path: back to the left edge and down by one font size.
    if (c == '\n') {
      pos = ImVec2(top_left.x, pos.y + size);
      continue;
    }
    f->RenderChar(list, size, pos, col, static_cast<ImWchar>(c));
    pos.x += f->GetCharAdvance(static_cast<ImWchar>(c)) * scale + spacing;
  }
}

void Text::paint_centred(ImDrawList* list, ImVec2 centre) const {
  const ImVec2 s = measure();
  paint(list, ImVec2(centre.x - s.x * 0.5f, centre.y - s.y * 0.5f));
}

Text bold_text(std::string_view text, float size, Color colour, float spacing) {
  // The family is looked up when the text is built, so this and the builders below need a current
  // ImGui context.
  return Text{std::string(text), bold_family(), size, colour, spacing};
}

Text bold_text_sized(std::string_view text, float size) {
  return Text{std::string(text), bold_family(), size, opaque(text_light), 0.0f};
}

Text display_text(std::string_view text, float size) {
  return Text{std::string(text), display_family(), size, opaque(text_light), 0.0f};
}

Text plain_text(std::string_view text, float size, Color colour) {
  return Text{std::string(text), proportional_family(), size, colour, 0.0f};
}

void label(const Text& text) {
  Text t = text;
  // Letter-spaced texts are left unwrapped, since a wrap width would switch their spacing off. The
  // floor of 1 matters because a wrap of 0 or less means no wrapping, which is what a region with
  // no room left would otherwise produce.
  if (t.wrap <= 0.0f && t.spacing == 0.0f) t.wrap = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImVec2 size = t.measure();
  t.paint(ImGui::GetWindowDrawList(), pos);
  // Painting to the draw list does not move the layout, so an empty item of the measured size
  // reserves the space.
  ImGui::Dummy(ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
}

// ---- shapes ----

void gradient_rect(ImDrawList* list, ImVec2 min, ImVec2 max, Color a, Color b, bool horizontal) {
  const ImU32 ca = pm(a), cb = pm(b);
  // The corner order is top-left, top-right, bottom-right, bottom-left, so a horizontal gradient
  // puts `a` on the first and last corners, a vertical one on the first two.
  if (horizontal) {
    list->AddRectFilledMultiColor(min, max, ca, cb, cb, ca);
  } else {
    list->AddRectFilledMultiColor(min, max, ca, ca, cb, cb);
  }
}

void gradient_rounded_rect(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, Color a, Color b,
                           bool horizontal) {
  const float w = max.x - min.x, h = max.y - min.y;
  // Limits the radius to half the shorter side so that opposite corners cannot overlap: a 40 by 20
  // rectangle asked for 14 gets 10.
  const float r = std::max(0.0f, std::min({radius, w * 0.5f, h * 0.5f}));
  const float pi = 3.14159265358979f;
  struct Corner {
    float cx, cy, start;
  };
  // Start angles follow a y axis that points down: pi is the left end of the top-left arc, and
  // each arc sweeps a quarter turn clockwise. The outline therefore runs on from corner to corner
  // without crossing itself.
  const Corner corners[4] = {{min.x + r, min.y + r, pi},
                             {max.x - r, min.y + r, 1.5f * pi},
                             {max.x - r, max.y - r, 0.0f},
                             {min.x + r, max.y - r, 0.5f * pi}};
  auto colour_at = [&](ImVec2 p) {
    const float s = horizontal ? std::clamp((p.x - min.x) / std::max(w, 1.0f), 0.0f, 1.0f)
                               : std::clamp((p.y - min.y) / std::max(h, 1.0f), 0.0f, 1.0f);
    return pm(mix(a, b, s));
  };
  const ImVec2 uv = list->_Data->TexUvWhitePixel;
  // The shape is a fan of one centre vertex and 4 * 9 = 36 outline vertices, giving 36 triangles.
  // The reserved counts must match exactly what is written below; change the number of arc steps
  // and these, the angle step and the index loop must change too.
  list->PrimReserve(36 * 3, 37);
  // Read after `PrimReserve`, which may restart vertex numbering when 16-bit indices run out, and
  // before the first `PrimWriteVtx`, which advances the counter.
  const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
  const ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
  list->PrimWriteVtx(centre, uv, colour_at(centre));
  for (const Corner& c : corners) {
    for (int i = 0; i < 9; ++i) {
      const float ang = c.start + static_cast<float>(i) * pi / 16.0f;
      const ImVec2 p(c.cx + r * std::cos(ang), c.cy + r * std::sin(ang));
      list->PrimWriteVtx(p, uv, colour_at(p));
    }
  }
  for (int i = 1; i <= 36; ++i) {
    list->PrimWriteIdx(base);
    list->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    // The last triangle closes the fan by returning to outline vertex 1.
    list->PrimWriteIdx(static_cast<ImDrawIdx>(base + (i == 36 ? 1 : i + 1)));
  }
}

void blurred_rect(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, Color colour, float blur) {
  // Layers growing outwards, each faint, approach a blur of the edge.
  constexpr int layers = 6;
  const float half = std::max(blur, 0.0f) * 0.5f;
  for (int i = layers; i >= 1; --i) {
    // For a blur of 36, `half` is 18 and `grow` runs from 9 px outside the rectangle down to 6 px
    // inside it, in steps of 3. The layers overlap in the middle and thin out towards the edge.
    const float grow = half * static_cast<float>(i) / layers - half * 0.5f;
    const Color c = fade_color(colour, 1.6f / layers);
    list->AddRectFilled(ImVec2(min.x - grow, min.y - grow), ImVec2(max.x + grow, max.y + grow), pm(c),
                        std::max(0.0f, radius + grow));
  }
}

CoverUv cover_uv(float image_w, float image_h, float rect_w, float rect_h) {
  const float a = image_w / std::max(image_h, 1.0f);
  const float b = rect_w / std::max(rect_h, 1.0f);
  // The picture is relatively wider than the rectangle, so its sides are cropped. A 1600 by 900
  // picture in a square gives half = 0.28, showing u from 0.22 to 0.78 at full height; otherwise
  // the top and bottom are cropped the same way.
  if (a > b) {
    const float half = (b / a) * 0.5f;
    return {ImVec2(0.5f - half, 0.0f), ImVec2(0.5f + half, 1.0f)};
  }
  const float half = (a / b) * 0.5f;
  return {ImVec2(0.0f, 0.5f - half), ImVec2(1.0f, 0.5f + half)};
}

void paint_cover(ImDrawList* list, ImVec2 min, ImVec2 max, ImTextureID texture, float image_w, float image_h,
                 std::uint8_t radius, Color tint) {
  const CoverUv uv = cover_uv(image_w, image_h, max.x - min.x, max.y - min.y);
  list->AddImageRounded(texture, min, max, uv.uv0, uv.uv1, pm(tint), static_cast<float>(radius));
}

float pill(ImDrawList* list, float x, float y, std::string_view text, float size, Color text_colour, Color fill) {
  const Text t = bold_text(text, size, text_colour, 0.0f);
  // Empty text counts as zero height too, not one line, so the pill shrinks to its padding.
  const ImVec2 ts = text.empty() ? ImVec2(0, 0) : t.measure();
  const ImVec2 pad(0.6f * size, 0.28f * size);
  const ImVec2 max(x + ts.x + 2 * pad.x, y + ts.y + 2 * pad.y);
  const float h = max.y - y;
  list->AddRectFilled(ImVec2(x, y), max, pm(fill), std::clamp(h * 0.5f, 0.0f, 255.0f));
  t.paint(list, ImVec2(x + pad.x, y + pad.y));
  return max.x - x;
}

// ---- action button ----

ToneColors tone_colors(ButtonTone tone) {
  switch (tone) {
    case ButtonTone::Primary: return {{58, 214, 128, 255}, {22, 128, 74, 255}, {255, 255, 255, 255}, true};
    case ButtonTone::Accent: return {{255, 214, 112, 255}, {214, 152, 40, 255}, {28, 22, 8, 255}, true};
    default: return {{30, 36, 34, 70}, {18, 22, 21, 60}, {236, 242, 239, 255}, false};
  }
}

// Hit testing uses the given rectangle, while painting uses one that grows by up to 2 px per side
// on hover. The clickable area thus does not move with the animation.
Response action_button(std::string_view id, ImVec2 min, ImVec2 max, std::string_view label, float label_size,
                       ButtonTone tone, bool enabled, bool focused) {
  Response r = interact(id, min, max, enabled);
  // Copied into a string because `PushID` reads up to a terminator, which a `string_view` need not
  // have. The pushed scope gives each button its own "h" animation value.
  ImGui::PushID(std::string(id).c_str());
  const float t = animate(ImGui::GetID("h"), (r.hovered || focused) && enabled, 0.12f);
  ImGui::PopID();
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 rmin(min.x - 2 * t, min.y - 2 * t), rmax(max.x + 2 * t, max.y + 2 * t);
  const float rad = std::trunc(std::clamp(0.22f * (max.y - min.y), 0.0f, 14.0f));
  const float k = enabled ? 1.0f : 0.35f;
  const ToneColors tc = tone_colors(tone);
  // Drawn before the body so that the body covers its middle, and shifted 6 px down. From rest to
  // full hover its strength goes from 0.25 to 0.55 and its blur from 18 to 34.
  if (tc.glow && enabled) {
    const Color glow = fade_color(tc.base, std::clamp(0.3f * t + 0.25f, 0.0f, 1.0f));
    blurred_rect(list, ImVec2(rmin.x, rmin.y + 6), ImVec2(rmax.x, rmax.y + 6), rad, glow,
                 std::trunc(std::clamp(16 * t + 18, 0.0f, 255.0f)));
  }
  const float lift = std::clamp(0.15f * t, 0.0f, 1.0f);
  // Moves each channel up to 15% of the way to 255, alpha included, so a translucent neutral
  // button also becomes more solid on hover.
  auto up = [lift](std::uint8_t c) { return channel(static_cast<float>(c) + (255.0f - static_cast<float>(c)) * lift); };
  const Color top = fade_color({up(tc.base.r), up(tc.base.g), up(tc.base.b), up(tc.base.a)}, k);
  const Color bottom = fade_color(tc.fill, k);
  gradient_rounded_rect(list, rmin, rmax, rad, top, bottom, false);
  float width = 1.0f;
  Color border{26, 30, 29, 30};
  if (focused) {
    width = 1.5f + t;
    border = opaque(gold);
  } else if (t > 0.01f) {
    width = 1.5f + t;
    // Blends from the resting border towards opaque gold (26 + 216 = 242, and so on). Since `t`
    // stops at 1, hover reaches 70% of the way and full gold stays the mark of focus.
    const float m = std::min(0.7f * t, 1.0f);
    border = {channel(26 + 216 * m), channel(30 + 163 * m), channel(29 + 49 * m), channel(30 + 225 * m)};
  }
  // `AddRect` centres its stroke on the path, so moving in by half the width keeps the border
  // inside the body.
  const float inset = width * 0.5f;
  list->AddRect(ImVec2(rmin.x + inset, rmin.y + inset), ImVec2(rmax.x - inset, rmax.y - inset), pm(border), rad, 0,
                width);
  const float m = enabled ? 1.0f : 0.5f;
  // Scaling alpha by the same `m` as the colours keeps the dimmed label premultiplied.
  const Color lc{channel(tc.label.r * m), channel(tc.label.g * m), channel(tc.label.b * m), channel(255 * m)};
  Text{std::string(label), display_family(), label_size, lc, 0.0f}.paint_centred(
      list, ImVec2((rmin.x + rmax.x) * 0.5f, (rmin.y + rmax.y) * 0.5f));
  return r;
}

// ---- small interaction helpers ----

Response interact(ImGuiID id, ImVec2 min, ImVec2 max, bool sense_clicks) {
  Response r;
  const ImVec2 size(std::max(max.x - min.x, 1.0f), std::max(max.y - min.y, 1.0f));
  const ImVec2 keep = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(min);
  ImGui::PushID(static_cast<int>(id));
  if (!sense_clicks) ImGui::BeginDisabled();
  r.clicked = ImGui::InvisibleButton("##area", size) && sense_clicks;
  // Hover is reported even when clicks are off, which needs the flag for disabled items; only the
  // hand cursor and the clicks depend on `sense_clicks`.
  r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  r.double_clicked = sense_clicks && r.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  if (!sense_clicks) ImGui::EndDisabled();
  ImGui::PopID();
  ImGui::SetCursorScreenPos(keep);
  if (r.hovered && sense_clicks) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return r;
}

Response interact(std::string_view id, ImVec2 min, ImVec2 max, bool sense_clicks) {
  return interact(ImGui::GetID(id.data(), id.data() + id.size()), min, max, sense_clicks);
}

float animate(ImGuiID id, bool on, float seconds) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const float target = on ? 1.0f : 0.0f;
  // The first use of an id starts at its target, so a condition that is already true appears
  // without animating.
  float* v = storage->GetFloatRef(id, target);
  if (seconds <= 0.0f) return *v = target;
  // The step is linear in frame time: at 16 ms per frame and 0.12 s, about 0.13 per frame, or
  // eight frames for the full range. A zero duration has already returned above, so this cannot
  // divide by zero.
  const float step = std::max(ImGui::GetIO().DeltaTime, 0.0f) / seconds;
  *v = *v < target ? std::min(target, *v + step) : std::max(target, *v - step);
  return *v;
}

float animate(std::string_view id, bool on, float seconds) {
  return animate(ImGui::GetID(id.data(), id.data() + id.size()), on, seconds);
}

ImGuiID id_of(std::string_view text, std::size_t index) {
  ImGui::PushID(text.data(), text.data() + text.size());
  // The pointer overload only hashes the value and nothing is dereferenced. Adding 1 keeps index 0
  // from becoming a null pointer.
  const ImGuiID id = ImGui::GetID(reinterpret_cast<const void*>(index + 1));
  ImGui::PopID();
  return id;
}

}  // namespace quorvane::menu::theme
