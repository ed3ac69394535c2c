/*
 * Turns the text of environment variables into light and look settings, keeping the structures'
 * defaults for what is absent or unusable. lighting_from and look_from work on values handed to
 * them, while thin wrappers fetch those values afresh on each call. A refused hour is dropped
 * silently by lighting_from; its message reaches the log only through warn_unusable_hour.
 */
#include "quorvane/scene/lighting.hpp"

#include <cmath>
#include <cstdlib>

#include "common/format.hpp"

#include "common/number_parse.hpp"
#include "common/utf8.hpp"

namespace quorvane::scene::sky {

namespace {

// The view points into the environment's own storage, so it must be used before the variable is
// changed. Text that is not valid UTF-8 counts as unset.
std::optional<std::string_view> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  const std::string_view text(v);
  if (!common::is_valid_utf8(text)) return std::nullopt;
  return text;
}

bool is_blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::expected<float, std::string> hour_of(std::string_view value) {
  const auto h = common::parse_float32(value);
  // Both ends are accepted: 24 passes, 24.5 does not.
  if (h && std::isfinite(*h) && *h >= 0.0f && *h <= 24.0f) return *h;
  return std::unexpected(common::format(
      "QUORVANE_HOUR = « {} » inutilisable (une heure de 0 à 24 est attendue) : heure par défaut {:.1}", value,
      Lighting{}.hour));
}

Lighting lighting_from(std::optional<std::string_view> hour_value,
                       std::optional<std::string_view> debug_value) {
  Lighting l;
  if (hour_value && common::is_valid_utf8(*hour_value)) {
    if (const auto h = hour_of(*hour_value)) l.hour = *h;
  }
  // Looks for the word anywhere in the value, so it may stand among other settings.
  if (debug_value && common::is_valid_utf8(*debug_value) &&
      debug_value->find("noshadow") != std::string_view::npos) {
    l.shadows = false;
  }
  return l;
}

Lighting default_lighting() {
  return lighting_from(env_text("QUORVANE_HOUR"), env_text("QUORVANE_DEBUG"));
}

void warn_unusable_hour(engine::Res<engine::Log> log) {
  const auto value = env_text("QUORVANE_HOUR");
  if (!value) return;
  if (auto hour = hour_of(*value); !hour) log->warn(hour.error());
}

std::uint32_t effective_day(std::uint32_t day_of_year) {
  if (day_of_year == 0) return 1;
  return day_of_year > 366 ? 366 : day_of_year;
}

// The match is exact, so a space or a capital letter leads to AgX. That differs from giving no tm
// at all, which keeps LookPreset's TonyMcMapface.
ToneMapping tone_mapping_of(std::string_view word) {
  if (word == "aces") return ToneMapping::AcesFitted;
  if (word == "tony") return ToneMapping::TonyMcMapface;
  if (word == "boring") return ToneMapping::SomewhatBoringDisplayTransform;
  if (word == "blender") return ToneMapping::BlenderFilmic;
  if (word == "khronos") return ToneMapping::KhronosPbrNeutral;
  return ToneMapping::AgX;
}

// For "sat=1.3;tm=aces" the first cut is at 7: sat becomes 1.3, the rest is "tm=aces", and with no
// separator left the loop ends after that piece. A repeated key takes its last usable value;
// unknown keys and pieces without "=" are passed over.
LookPreset look_from(std::optional<std::string_view> look_value) {
  LookPreset look;
  if (!look_value || !common::is_valid_utf8(*look_value)) return look;
  std::string_view rest = *look_value;
  while (true) {
    const std::size_t cut = rest.find_first_of(";,");
    const std::string_view piece = rest.substr(0, cut);
    const std::size_t eq = piece.find('=');
    if (eq != std::string_view::npos) {
      const std::string_view key = trim(piece.substr(0, eq));
      // Only the key is trimmed; the value goes on with its spaces.
      const std::string_view value = piece.substr(eq + 1);
      float* field = nullptr;
      if (key == "sat") field = &look.sat;
      else if (key == "con") field = &look.con;
      else if (key == "amb") field = &look.amb;
      else if (key == "ev") field = &look.ev;
      else if (key == "bloom") field = &look.bloom;
      else if (key == "temp") field = &look.temp;
      else if (key == "sky") field = &look.sky;
      else if (key == "glow") field = &look.glow;
      else if (key == "refl") field = &look.refl;
      if (field) {
        // A number that does not parse leaves the field as it was.
        if (const auto v = common::parse_float32(value)) *field = *v;
      } else if (key == "tm") {
        look.tm = tone_mapping_of(value);
      }
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return look;
}

LookPreset look_preset_from_env() { return look_from(env_text("QUORVANE_LOOK")); }

}  // namespace quorvane::scene::sky
