// The menus' look: the three theme fonts and their families, the UI zoom
// that follows the window height, and the painting helpers every menu page
// (and the practice and online panels) draws with: the three-tone action
// button, pills, gradients, cover-fitted pictures, texts in the bold and
// display families, and the nineteen vector icons.
//
// Colours are written as the style tables give them: 8-bit RGBA with the
// colour premultiplied by alpha; `pm` turns one into the toolkit's colour.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "engine/gfx/gui.hpp"
#include "engine/gfx/gui_fonts.hpp"
#include "engine/system.hpp"
#include "quorvane/ui/theme.hpp"

namespace quorvane::menu::theme {

// ---- colours ----

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb gold{242, 193, 78};      // section titles, selection
inline constexpr Rgb muted{150, 168, 160};    // hints, column headers, secondary text
inline constexpr Rgb warning{255, 184, 108};  // warnings inside a form
inline constexpr Rgb text_light{236, 242, 239};
inline constexpr Rgb green{52, 199, 118};
inline constexpr Rgb error{240, 110, 100};     // errors: unreadable courses, unavailable sensor

// Premultiplied 8-bit RGBA.
struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Color&, const Color&) = default;
};
inline constexpr Color opaque(Rgb c) { return {c.r, c.g, c.b, 255}; }
inline constexpr Color white{255, 255, 255, 255};
inline constexpr Color black_alpha(std::uint8_t a) { return {0, 0, 0, a}; }

// The toolkit's (straight-alpha) colour of a premultiplied one.
ImU32 pm(Color c);
inline ImU32 pm(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) { return pm(Color{r, g, b, a}); }
inline ImVec4 pm_vec(Color c) { return ImGui::ColorConvertU32ToFloat4(pm(c)); }

// Every channel x clamp(factor, 0, 1), rounded.
Color fade_color(Color c, float factor);
// a + (b − a) x t per channel, rounded and clamped.
Color mix(Color a, Color b, float t);

// ---- fonts, zoom, style ----

inline constexpr std::string_view font_text = "texte";        // the default font (HUD, standard widgets)
inline constexpr std::string_view font_outfit = "outfit";     // proportional family
inline constexpr std::string_view font_outfit_bold = "outfit-bold";
inline constexpr std::string_view font_display = "bigshoulders";
inline constexpr std::string_view font_italic = "italique";  // DejaVu Sans Oblique
inline constexpr std::string_view font_mono = "chasse-fixe";  // DejaVu Sans Mono

struct FontFile {
  std::string_view name;
  std::string_view file;
  float bake_pixels;  // drawn scaled from this size
};
// "outfit" (Outfit-Regular.ttf), "outfit-bold" (Outfit-Bold.ttf),
// "bigshoulders" (BigShoulders-Bold.ttf), "italique" (DejaVuSans-Oblique.ttf)
// and "chasse-fixe" (DejaVuSansMono.ttf), in loading order.
const std::vector<FontFile>& font_files();

// The font sources the theme installs: the default text font, then each
// theme font that loads (asset folder first, else its Debian stand-in),
// each followed by DejaVu Sans merged in for the glyphs it lacks.
std::vector<engine::GuiFontSource> theme_font_sources();

// The families: each the first of its fonts found in the atlas, else the
// toolkit's default font.
struct Families {
  ImFont* proportional = nullptr;
  ImFont* bold = nullptr;
  ImFont* display = nullptr;
  ImFont* italic = nullptr;
  ImFont* mono = nullptr;
};
Families families(const ImFontAtlas& atlas);

// Resource: whether the theme has asked for its fonts.
struct ThemeState {
  bool fonts_set = false;
};

// Start-up system: asks for the theme's fonts before the first GUI frame,
// so that a round started without the menus (`--course`, `--range`) draws
// its bold, italic and fixed-width texts in their faces too.
void request_theme_fonts(engine::OptResMut<engine::GuiFonts> fonts, engine::ResMut<ThemeState> state);

// The menu's zoom for a window `height` logical pixels high:
// clamp(h / 900, 0.75, 2.2) to the nearest 1/50; 1 for the HUD.
float target_zoom(ui::ThemeKind kind, float height);

// Once per menu frame (and per HUD frame): installs the fonts on the first
// call (asks for them and answers false: the caller draws nothing this
// frame), then keeps the zoom on target and writes the style. True when
// the fonts were already installed.
bool apply_theme(ThemeState& state, engine::GuiFonts* fonts, engine::GuiZoom* zoom, ui::ThemeKind kind);

// The families of the current GUI context.
ImFont* display_family();
ImFont* bold_family();
ImFont* proportional_family();
ImFont* italic_family();
ImFont* mono_family();

// ---- texts ----

// One line (or several at newlines) of text in one font, size, colour and
// letter spacing; measured and painted.
struct Text {
  std::string text;
  ImFont* font = nullptr;
  float size = 18.0f;
  Color colour = opaque(text_light);
  float spacing = 0.0f;
  float wrap = 0.0f;  // wrap width; 0: no wrapping

  ImVec2 measure() const;
  void paint(ImDrawList* list, ImVec2 top_left) const;
  void paint_centred(ImDrawList* list, ImVec2 centre) const;
};
Text bold_text(std::string_view text, float size, Color colour, float spacing);
Text bold_text_sized(std::string_view text, float size);
Text display_text(std::string_view text, float size);
Text plain_text(std::string_view text, float size, Color colour);
// A label of the text in the current layout (advances the cursor).
void label(const Text& text);

// ---- shapes ----

void gradient_rect(ImDrawList* list, ImVec2 min, ImVec2 max, Color a, Color b, bool horizontal);
void gradient_rounded_rect(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, Color a, Color b,
                           bool horizontal);
// A soft blurred rounded rectangle (shadows and glows) `blur` pixels wide.
void blurred_rect(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, Color colour, float blur);
// The texture over the rectangle, cropped to keep the picture's aspect.
void paint_cover(ImDrawList* list, ImVec2 min, ImVec2 max, ImTextureID texture, float image_w, float image_h,
                 std::uint8_t radius, Color tint);
struct CoverUv {
  ImVec2 uv0, uv1;
};
CoverUv cover_uv(float image_w, float image_h, float rect_w, float rect_h);

// The pill's width.
float pill(ImDrawList* list, float x, float y, std::string_view text, float size, Color text_colour, Color fill);

enum class Icon : std::uint8_t {
  Flag = 0, Target, Globe, Clock, Gear, Power, Trophy, Sun, ChevronLeft, ChevronRight, Search,
  Speaker, Monitor, Sensor, Walker, Eye, Sliders, Check, Map,
};
void icon(ImDrawList* list, ImVec2 min, ImVec2 max, Icon which, Color colour);

// ---- action button ----

enum class ButtonTone : std::uint8_t { Primary = 0, Accent = 1, Neutral = 2 };
struct ToneColors {
  Color base, fill, label;
  bool glow;
};
ToneColors tone_colors(ButtonTone tone);

struct Response {
  bool clicked = false;
  bool hovered = false;
  bool double_clicked = false;
};
// The big painted button over `min`–`max` of the current window.
Response action_button(std::string_view id, ImVec2 min, ImVec2 max, std::string_view label, float label_size,
                       ButtonTone tone, bool enabled, bool focused);

// ---- small interaction helpers ----

// An invisible click area over the rectangle; the pointing hand on hover.
Response interact(std::string_view id, ImVec2 min, ImVec2 max, bool sense_clicks = true);
Response interact(ImGuiID id, ImVec2 min, ImVec2 max, bool sense_clicks = true);
// The toolkit's animated value (0 to 1) of a condition, kept under `id` in
// the current window's memory, moving over `seconds`.
float animate(ImGuiID id, bool on, float seconds);
float animate(std::string_view id, bool on, float seconds);
ImGuiID id_of(std::string_view text, std::size_t index);

}  // namespace quorvane::menu::theme
