// The ground under the water surfaces, handed to the water shader so that
// it finds the water line per pixel: one bed height per terrain mesh
// vertex, in scene metres, which the shader smooths into a surface.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/scene/texture.hpp"

namespace quorvane::scene::water {

// The bed heights at every `step`-th cell along rows and columns (the
// terrain mesh's vertices), minus the origin's height: R32 float, one level,
// nearest sampling (the shader reads texels directly).
Texture ground_image(const Course& course, const Origin& origin, std::span<const float> beds,
                     std::uint64_t step);

// Where the ground image lies in the scene: scene x and z of its first
// texel, texels per metre, and 1 (the image is bound).
std::array<float, 4> ground_mapping(const Course& course, const Origin& origin, std::uint64_t step);

}  // namespace quorvane::scene::water
