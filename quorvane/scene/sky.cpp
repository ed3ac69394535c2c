/*
 * Computes the sun's place from hour, day and latitude, and derives light strength, exposure, fog
 * and sky brightness from it. `spawn` queues the entities and resources with the default lighting;
 * `apply_lighting` then runs every frame and recomputes from the `Lighting` resource when that
 * changed or a sun was added. Both go through `sun_state`, whose `daylight` and `height` drive the
 * other formulas. The last applied state is kept in `AppliedLighting`.
 */
#include "quorvane/scene/sky.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/transform.hpp"
#include "quorvane/scene/clouds.hpp"

namespace quorvane::scene::sky {

namespace {

constexpr float k_pi = std::numbers::pi_v<float>;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Metres of visibility: 26000 without haze, 15000 at 0.5 and 4000 at 1 or more.
float visibility_of(float haze) { return 26000.0f - 22000.0f * clamp01(haze); }

// Tracks the light state applied last: applied again when it changes or a
// sun appears.
struct AppliedLighting {
  bool any = false;
  Lighting lighting;
  std::size_t suns = 0;
};

// Compares field by field and exactly. A field of `Lighting` left out of this list could change
// without the light being applied again.
bool same(const Lighting& a, const Lighting& b) {
  return a.hour == b.hour && a.day_of_year == b.day_of_year && a.latitude_deg == b.latitude_deg &&
         a.sun_lux == b.sun_lux && a.exposure_ev == b.exposure_ev && a.haze == b.haze &&
         a.clouds == b.clouds && a.shadows == b.shadows;
}

// Sky luminance (cd/m²) in full day: about 0.7 after the exposure of EV 12.5.
constexpr float k_sky_luminance = 5000.0f;

// The renderer's direct light is albedo × illuminance × N·L (no 1/π of a
// Lambert surface): lux are brought to that scale here.
constexpr float k_lux_to_light = 1.0f / std::numbers::pi_v<float>;

}  // namespace

SunState sun_state(const Lighting& l) {
  SunState s;
  const float d = static_cast<float>(effective_day(l.day_of_year));
  // Declination in radians, at most about 23.4° either way. Day 81 gives a full turn and so 0, the
  // equinox; day 172 is close to the maximum.
  const float decl = 0.40910518f * std::sin(2.0f * k_pi * (d + 284.0f) / 365.0f);
  // Hour angle: 15° per hour, zero at noon, positive in the afternoon.
  const float h = (l.hour - 12.0f) * 15.0f * k_pi / 180.0f;
  const float phi = l.latitude_deg * k_pi / 180.0f;
  // Rounding can push the sum just past 1, where `asin` would give NaN. At noon on day 81 at
  // latitude 45° it is 0.707, an altitude of 45°.
  const float sin_a = std::clamp(std::cos(decl) * std::cos(phi) * std::cos(h) + std::sin(decl) * std::sin(phi), -1.0f, 1.0f);
  s.altitude = std::asin(sin_a);
  s.azimuth = std::atan2(-std::sin(h), std::cos(phi) * std::tan(decl) - std::sin(phi) * std::cos(h));
  // Scene axes: east is +x and north is -z, so the noon sun of that example lies towards +z.
  glm::vec3 v(std::sin(s.azimuth) * std::cos(s.altitude), sin_a, -std::cos(s.azimuth) * std::cos(s.altitude));
  v = glm::normalize(v);
  // Taken before the lift below, so that the fog still sees a sun under the horizon.
  s.height = v.y;
  if (v.y < 0.02f) {
    glm::vec2 hz(v.x, v.z);
    const float len = glm::length(hz);
    // A sun straight below has no horizontal direction; +z is taken then.
    hz = len > 0.0f ? hz / len : glm::vec2(0.0f, 1.0f);
    v = glm::vec3(hz.x, 0.02f, hz.y) / std::sqrt(hz.x * hz.x + hz.y * hz.y + 0.0004f);
  }
  s.to_sun = v;
  // Rises from 0 at a sine of -0.05 to 1 at 0.1, so a sun right on the horizon gives a third.
  s.daylight = clamp01((0.05f + sin_a) / 0.15f);
  return s;
}

float exposure_ev100(const Lighting& l, const LookPreset& look, const SunState& sun) {
  return l.exposure_ev + look.ev - 3.0f * (1.0f - sun.daylight) -
         0.6f * (1.0f - clamp01(2.0f * std::sin(sun.altitude)));
}

float exposure_factor(float ev100) { return 1.0f / (1.2f * std::exp2(ev100)); }

engine::DistanceFog distance_fog(const Lighting& l, const SunState& sun, const LookPreset& look) {
  // Share of the warm tint: 0.8 with the sun at or below the horizon, 0.4 at a height of 0.175,
  // none from 0.35 up.
  const float t = 0.8f * (1.0f - clamp01(std::clamp(sun.height, -0.1f, 1.0f) / 0.35f));
  const float k = 0.25f + 0.75f * sun.daylight;
  const glm::vec3 in = k * ((1.0f - t) * glm::vec3(0.66f, 0.76f, 0.88f) + t * glm::vec3(0.85f, 0.68f, 0.52f));
  const glm::vec3 ext = k * ((1.0f - t) * glm::vec3(0.55f, 0.62f, 0.70f) + t * glm::vec3(0.70f, 0.55f, 0.45f));
  engine::DistanceFog fog;
  // The fog is mixed into lit colours: brought to the sky's luminance.
  fog.color = glm::vec4(in * k_sky_luminance, 1.0f);
  fog.start = 0.0f;
  fog.end = visibility_of(l.haze);
  fog.atmospheric = engine::AtmosphericFalloff{visibility_of(l.haze), ext, in};
  // The strength of the glow goes to zero with the daylight, so a sun that has set leaves none.
  fog.sun_glow = glm::vec4(1.0f, 0.85f, 0.65f, look.glow * sun.daylight);
  fog.sun_glow_exponent = 24.0f;
  return fog;
}

engine::Tonemapping tonemapping_of(ToneMapping tm) {
  switch (tm) {
    case ToneMapping::AcesFitted: return engine::Tonemapping::AcesFitted;
    case ToneMapping::TonyMcMapface: return engine::Tonemapping::TonyMcMapface;
    case ToneMapping::SomewhatBoringDisplayTransform: return engine::Tonemapping::SomewhatBoringDisplayTransform;
    case ToneMapping::BlenderFilmic: return engine::Tonemapping::BlenderFilmic;
    case ToneMapping::KhronosPbrNeutral: return engine::Tonemapping::Neutral;
    case ToneMapping::AgX: return engine::Tonemapping::AgX;
  }
  // Reached only by a value outside the enumeration. With no `default` in the switch, a compiler
  // can warn when a new curve has no case.
  return engine::Tonemapping::AgX;
}

void spawn(engine::Commands& commands) {
  const Lighting lighting = default_lighting();
  const LookPreset look = look_preset_from_env();
  const SunState sun = sun_state(lighting);
  engine::Camera3d cam;
  cam.fov_y = k_pi / 4.0f;
  cam.near = 0.1f;
  cam.far = 20000.0f;
  cam.exposure = exposure_factor(exposure_ev100(lighting, look, sun));
  cam.tonemapping = tonemapping_of(look.tm);
  cam.grading.temperature = look.temp;
  cam.grading.contrast = look.con;
  cam.grading.saturation = look.sat;
  cam.bloom = look.bloom;
  // The sky's radiance is already at the renderer's scale; its light is
  // brought to the sun's (lux over π) like the sun's.
  cam.sky_light = look.sky * k_lux_to_light;
  // The camera needs a fog from the start: `apply_lighting` updates an existing one but does not
  // add it.
  cam.fog = distance_fog(lighting, sun, look);
  commands.spawn(cam, engine::Transform::looking_at({0, 3, 8}, {0, 0, 0}));

  engine::DirectionalLight light;
  light.color = {1.0f, 1.0f, 1.0f};
  light.illuminance = lighting.sun_lux * k_lux_to_light;
  light.shadows_enabled = true;
  light.shadow_depth_bias = 0.04f;
  light.shadow_normal_bias = 2.4f;
  light.cascades = {4, 0.2f, 600.0f, 16.0f, 0.25f};
  // The identity transform is only a start; `apply_lighting` turns the light to the sun's
  // direction.
  commands.spawn(light, engine::Transform{}, Sun{});
  commands.queue(clouds::spawn_dome);

  engine::AmbientLight ambient;
  ambient.color = {0.96f * 0.96f, 1.0f, 0.95f * 0.95f};  // sRGB (0.96, 1, 0.95), roughly linear
  ambient.brightness = look.amb;
  commands.insert_resource(ambient);
  engine::Sky sky;
  sky.zenith = {0.16f, 0.34f, 0.78f};
  sky.horizon = {0.62f, 0.74f, 0.90f};
  sky.ground = {0.30f, 0.32f, 0.26f};
  // Cosine of half the disk's angle, as the division by two shows.
  sky.sun_disk = std::cos(0.00930842f / 2.0f);
  sky.brightness = k_sky_luminance;
  commands.insert_resource(sky);
}

void apply_lighting(engine::World& world) {
  const auto* lighting = world.try_resource<Lighting>();
  if (!lighting) return;
  std::size_t suns = 0;
  for (const Sun& s : world.query<const Sun>()) {
    (void)s;
    ++suns;
  }
  auto& applied = world.init_resource<AppliedLighting>();
  // A smaller count is still stored, so a sun removed and later spawned again counts as added and
  // gets its light.
  if (applied.any && same(applied.lighting, *lighting) && suns <= applied.suns) {
    applied.suns = suns;
    return;
  }
  applied.any = true;
  applied.lighting = *lighting;
  applied.suns = suns;
  const Lighting l = *lighting;
  const LookPreset look = look_preset_from_env();
  const SunState sun = sun_state(l);
  for (auto [light, tf] : world.query<engine::DirectionalLight, engine::Transform, engine::With<Sun>>()) {
    // The floor of 0.02 keeps a faint light at night. The value starts from `sun_lux`, not from
    // the light's current strength, so repeated passes do not add up.
    light->illuminance = l.sun_lux * std::max(sun.daylight, 0.02f) * k_lux_to_light;
    // `to_sun` is lifted above the horizon even at night, so the true altitude decides whether
    // shadows are cast.
    light->shadows_enabled = sun.altitude > 0.0f && l.shadows;
    // The light looks away from the sun. When it stands almost overhead, this up vector would be
    // parallel to the view direction, and -z is used instead.
    glm::vec3 up(0.0f, 1.0f, 0.0f);
    *tf = engine::Transform::looking_at({0, 0, 0}, -sun.to_sun, std::abs(sun.to_sun.y) > 0.999f ? glm::vec3(0, 0, -1) : up);
  }
  const float ev = exposure_ev100(l, look, sun);
  for (auto cam : world.query<engine::Camera3d>()) {
    cam->exposure = exposure_factor(ev);
    if (cam->fog) cam->fog = distance_fog(l, sun, look);
  }
  // At night 30 % of the look's ambient light remains, and below, 25 % of the sky's brightness.
  if (auto* ambient = world.try_resource_mut<engine::AmbientLight>()) ambient->brightness = look.amb * (0.3f + 0.7f * sun.daylight);
  if (auto* sky = world.try_resource_mut<engine::Sky>()) sky->brightness = k_sky_luminance * (0.25f + 0.75f * sun.daylight);
}

}  // namespace quorvane::scene::sky
