#include "engine/gfx/render_occlusion.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace engine {

WorldBox world_box(glm::vec3 lo, glm::vec3 hi, const glm::mat4& m) {
  const glm::vec3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f;
  const glm::vec3 wc(m * glm::vec4(c, 1.0f));
  glm::vec3 we(0.0f);
  for (int i = 0; i < 3; ++i) we += glm::abs(glm::vec3(m[i])) * e[i];
  return {wc - we, wc + we};
}

void build_depth_pyramid(DepthPyramid& p, std::vector<float> base, std::uint32_t w, std::uint32_t h) {
  p.levels.clear();
  p.sizes.clear();
  if (w == 0 || h == 0 || base.size() < std::size_t(w) * h) return;
  p.levels.push_back(std::move(base));
  p.sizes.push_back({w, h});
  while (w > 1 || h > 1) {
    const std::uint32_t nw = (w + 1) / 2, nh = (h + 1) / 2;
    const std::vector<float>& below = p.levels.back();
    std::vector<float> up(std::size_t(nw) * nh);
    for (std::uint32_t y = 0; y < nh; ++y)
      for (std::uint32_t x = 0; x < nw; ++x) {
        float m = 0.0f;
        for (std::uint32_t dy = 0; dy < 2; ++dy)
          for (std::uint32_t dx = 0; dx < 2; ++dx)
            m = std::max(m, below[std::size_t(std::min(2 * y + dy, h - 1)) * w + std::min(2 * x + dx, w - 1)]);
        up[std::size_t(y) * nw + x] = m;
      }
    p.levels.push_back(std::move(up));
    p.sizes.push_back({nw, nh});
    w = nw;
    h = nh;
  }
}

bool pyramid_usable(const DepthPyramid& p, glm::vec3 eye, glm::vec3 forward, const glm::mat4& projection) {
  if (!p.valid()) return false;
  if (glm::distance(p.eye, eye) > 0.5f) return false;
  if (glm::dot(glm::normalize(p.forward), glm::normalize(forward)) < 0.99863f) return false;  // cos 3°
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (std::abs(p.projection[c][r] - projection[c][r]) > 1e-4f * (1.0f + std::abs(projection[c][r]))) return false;
  return true;
}

bool box_occluded(const DepthPyramid& p, const WorldBox& b) {
  if (!p.valid()) return false;
  glm::vec2 lo(1e30f), hi(-1e30f);
  float nearest = 1.0f;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 c((i & 1) ? b.hi.x : b.lo.x, (i & 2) ? b.hi.y : b.lo.y, (i & 4) ? b.hi.z : b.lo.z);
    const glm::vec4 clip = p.view_proj * glm::vec4(c, 1.0f);
    if (!(clip.w > 1e-3f)) return false;  // reaches behind the camera
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    lo = glm::min(lo, glm::vec2(ndc));
    hi = glm::max(hi, glm::vec2(ndc));
    nearest = std::min(nearest, ndc.z);
  }
  if (!std::isfinite(lo.x + lo.y + hi.x + hi.y + nearest) || nearest < 0.0f) return false;
  if (lo.x < -1.0f || lo.y < -1.0f || hi.x > 1.0f || hi.y > 1.0f) return false;  // partly outside the old view
  // A pixel more each way: the frame's jitter and the rasteriser's rounding
  // may light pixels just beyond the projected corners.
  const glm::vec2 pixel = 2.0f / glm::max(p.area_size, glm::vec2(1.0f));
  lo -= pixel;
  hi += pixel;
  // Blocks of level 0 covered by the box.
  const glm::uvec2 s0 = p.sizes[0];
  auto block = [&](glm::vec2 ndc) { return (ndc * 0.5f + 0.5f) * p.area_size / float(k_depth_block_pixels); };
  const glm::vec2 a = block(lo), z = block(hi);
  glm::ivec2 x0(glm::floor(a)), x1(glm::floor(z));
  x0 = glm::clamp(x0, glm::ivec2(0), glm::ivec2(s0) - 1);
  x1 = glm::clamp(x1, glm::ivec2(0), glm::ivec2(s0) - 1);
  // The coarsest level where the box spans at most 4 texels each way says
  // at little cost what is plainly hidden; where it does not, the finer
  // levels, up to 32 texels each way, may find the gaps its maxima cover
  // filled nearer in (a crown seen through another's leaves).
  std::size_t level = 0;
  while (level + 1 < p.levels.size() && std::max(x1.x - x0.x, x1.y - x0.y) >= 4) {
    x0 /= 2;
    x1 /= 2;
    ++level;
  }
  for (;;) {
    const glm::uvec2 s = p.sizes[level];
    const std::vector<float>& d = p.levels[level];
    float farthest = 0.0f;
    for (int y = x0.y; y <= x1.y && farthest < nearest; ++y)
      for (int x = x0.x; x <= x1.x; ++x) farthest = std::max(farthest, d[std::size_t(y) * s.x + std::size_t(x)]);
    if (nearest > farthest) return true;
    if (level == 0 || std::max(x1.x - x0.x, x1.y - x0.y) >= 16) return false;
    // The same blocks one level down: the covered texels of the finer level
    // are those of the box's own corners, found again from level 0.
    --level;
    x0 = glm::ivec2(glm::floor(a)) >> int(level);
    x1 = glm::ivec2(glm::floor(z)) >> int(level);
    x0 = glm::clamp(x0, glm::ivec2(0), glm::ivec2(p.sizes[level]) - 1);
    x1 = glm::clamp(x1, glm::ivec2(0), glm::ivec2(p.sizes[level]) - 1);
  }
}

std::vector<CellGroup> group_into_cells(std::span<const WorldBox> boxes, std::span<const std::uint32_t> items) {
  std::vector<CellGroup> out;
  std::unordered_map<std::uint64_t, std::uint32_t> index;
  for (std::uint32_t i : items) {
    const WorldBox& b = boxes[i];
    const glm::vec3 c = (b.lo + b.hi) * 0.5f;
    auto cell = [](float v) {
      const float f = std::floor(v / k_cull_cell_size);
      return std::isfinite(f) ? std::int32_t(std::clamp(f, -1e9f, 1e9f)) : 0;
    };
    const std::int32_t cx = cell(c.x), cz = cell(c.z);
    const std::uint64_t key = (std::uint64_t(std::uint32_t(cx)) << 32) | std::uint32_t(cz);
    auto [it, fresh] = index.try_emplace(key, std::uint32_t(out.size()));
    if (fresh) out.push_back(CellGroup{b, {}});
    CellGroup& g = out[it->second];
    g.box.lo = glm::min(g.box.lo, b.lo);
    g.box.hi = glm::max(g.box.hi, b.hi);
    g.items.push_back(i);
  }
  return out;
}

}  // namespace engine
