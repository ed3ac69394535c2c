#pragma once
// Lights and the sky.

#include <glm/glm.hpp>

#include <cstdint>

namespace engine {

// How the directional light's shadow is split along the first camera's
// view. Cascade i of n ends at first × (max / first)^(i / (n − 1)) metres of
// view depth (one cascade ends at `maximum_distance`); each starts
// `overlap_proportion` of the previous one's far bound before that bound,
// and the two are blended across the overlap. Nothing beyond
// `maximum_distance` is shadowed. The renderer draws
// min(`count`, RenderQuality::shadow_cascades) cascades, at most 4.
struct CascadeShadowConfig {
  std::uint32_t count = 4;
  float minimum_distance = 0.1f;
  float maximum_distance = 150.0f;
  float first_far_bound = 10.0f;
  float overlap_proportion = 0.2f;
};

// Component of a light entity; it shines along the entity's −z (forward).
struct DirectionalLight {
  glm::vec3 color{1.0f, 0.98f, 0.95f};  // linear
  float illuminance = 3.0f;             // scale of the light (not lux: our exposure is unitless)
  bool shadows_enabled = true;
  float shadow_depth_bias = 0.02f;  // metres, towards the light
  float shadow_normal_bias = 1.8f;  // shadow-map texels of the cascade, along the surface normal
  CascadeShadowConfig cascades;
};

// Resource: light from every direction, added to every lit surface.
struct AmbientLight {
  glm::vec3 color{0.6f, 0.7f, 1.0f};
  float brightness = 0.25f;
};

// Resource: the analytic sky drawn behind everything. With `enabled` off
// the camera's clear colour shows.
struct Sky {
  bool enabled = true;
  glm::vec3 zenith{0.12f, 0.32f, 0.85f};
  glm::vec3 horizon{0.65f, 0.78f, 0.95f};
  glm::vec3 ground{0.35f, 0.33f, 0.3f};
  float sun_disk = 0.9995f;  // cosine of the sun's angular radius
  float brightness = 1.0f;
};

// Resource: the default clear colour of cameras without their own.
struct ClearColor {
  glm::vec4 color{0.1f, 0.1f, 0.12f, 1.0f};
};

}  // namespace engine
