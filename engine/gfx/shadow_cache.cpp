/*
 * Decides each frame which shadow cascade layers must be drawn again, tests which casters can
 * matter to a layer, and picks the shadow map's size. The box tests share one projection of a
 * world box into the light's clip space. For the finer test, the camera's view becomes a pyramid,
 * then a convex outline seen from the light, against which caster boxes are compared. The planning
 * step compares this frame's casters with those kept in ShadowCacheState and advances its frame
 * counter, so it is meant to run once per frame.
 */
#include "engine/gfx/shadow_cache.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/format.hpp"

namespace engine {

namespace {

// The corners of the box `lo`..`hi` seen through `view_proj` (a light's
// orthographic cascade: w stays 1): the least and greatest of their
// normalised coordinates.
std::pair<glm::vec3, glm::vec3> footprint(const glm::mat4& view_proj, glm::vec3 lo, glm::vec3 hi) {
  glm::vec3 mn(1e30f), mx(-1e30f);
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks lo or hi on one axis: i = 5 (binary 101) gives (hi.x, lo.y, hi.z).
    glm::vec3 p((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    glm::vec4 c = view_proj * glm::vec4(p, 1.0f);
    glm::vec3 q = glm::vec3(c) / (c.w != 0.0f ? c.w : 1.0f);
    mn = glm::min(mn, q);
    mx = glm::max(mx, q);
  }
  return {mn, mx};
}

}  // namespace

// Compares intervals on each axis, so a box that encloses the whole light box passes too, and
// touching counts as inside. Depth runs from 0 to 1, not from −1.
bool box_in_cascade(const glm::mat4& view_proj, glm::vec3 lo, glm::vec3 hi) {
  const auto [mn, mx] = footprint(view_proj, lo, hi);
  return mx.x >= -1.0f && mn.x <= 1.0f && mx.y >= -1.0f && mn.y <= 1.0f && mx.z >= 0.0f && mn.z <= 1.0f;
}

// Rejects boxes that reach only the corners of the square light box. With disc 1, a footprint from
// (0.8, 0.7) to (1.2, 0.9) overlaps the square, but its nearest point gives 0.64 + 0.49 = 1.13, so
// it misses. A footprint that straddles the axis has its nearest point at zero.
bool box_shadows_disc(const glm::mat4& view_proj, glm::vec3 lo, glm::vec3 hi, float disc) {
  const auto [mn, mx] = footprint(view_proj, lo, hi);
  if (!(mx.x >= -1.0f && mn.x <= 1.0f && mx.y >= -1.0f && mn.y <= 1.0f && mx.z >= 0.0f && mn.z <= 1.0f))
    return false;
  // The footprint's point nearest the box's axis.
  const glm::vec2 near = glm::clamp(glm::vec2(0.0f), glm::vec2(mn), glm::vec2(mx));
  return glm::dot(near, near) <= disc * disc;
}

std::optional<ReceiverPyramid> receiver_pyramid(const glm::mat4& projection, const glm::mat4& camera_world,
                                                float far) {
  if (projection[3][3] != 0.0f || projection[2][3] == 0.0f || !(far > 0.0f)) return std::nullopt;  // not perspective
  const glm::mat4 inv = glm::inverse(projection * glm::inverse(camera_world));
  const glm::vec3 eye(camera_world[3]);
  const glm::vec3 fwd = glm::normalize(-glm::vec3(camera_world[2]));
  ReceiverPyramid out;
  out[0] = eye;
  for (int k = 0; k < 4; ++k) {
    const glm::vec2 s((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f);
    // Two points on the same corner ray, at clip depths 0 and 1. A projection whose depth 1 lies
    // at infinity (w of 0), or no farther along the view than depth 0, gives no pyramid.
    const glm::vec4 a = inv * glm::vec4(s, 0.0f, 1.0f), b = inv * glm::vec4(s, 1.0f, 1.0f);
    if (a.w == 0.0f || b.w == 0.0f) return std::nullopt;
    const glm::vec3 pa = glm::vec3(a) / a.w, d = glm::vec3(b) / b.w - pa;
    const float along = glm::dot(d, fwd);
    if (!(along > 0.0f)) return std::nullopt;
    // Slides along the ray to view depth `far`: from a point at depth 1 with `along` 99 and far
    // 10, the factor is 9/99, which lands at depth 10.
    out[k + 1] = pa + d * ((far - glm::dot(pa - eye, fwd)) / along);
    // An infinity or NaN in any coordinate makes the sum non-finite, so one test covers all three.
    if (!std::isfinite(out[k + 1].x + out[k + 1].y + out[k + 1].z)) return std::nullopt;
  }
  return out;
}

std::vector<glm::vec2> receiver_outline(const glm::mat4& view_proj, const ReceiverPyramid& pyramid) {
  std::vector<glm::vec2> p;
  for (const glm::vec3& w : pyramid) {
    const glm::vec4 c = view_proj * glm::vec4(w, 1.0f);  // orthographic: w stays 1
    p.emplace_back(glm::vec2(c) / (c.w != 0.0f ? c.w : 1.0f));
  }
  // Convex hull (monotone chain), counter-clockwise.
  std::sort(p.begin(), p.end(), [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  std::vector<glm::vec2> hull(2 * p.size());
  std::size_t k = 0;
  // Lower chain, left to right. A cross product of zero also pops, which drops duplicate and
  // collinear points.
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0.0f) --k;
    hull[k++] = p[i];
  }
  // Upper chain, right to left; t keeps the pops from eating into the finished lower chain.
  for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], p[i]) <= 0.0f) --k;
    hull[k++] = p[i];
  }
  // The upper chain ends on the starting point, so its second copy is dropped. A pyramid that
  // projects to a line leaves two points, which box_shadows_outline treats as no information.
  hull.resize(k > 1 ? k - 1 : k);
  return hull;
}

bool box_shadows_outline(const glm::mat4& view_proj, glm::vec3 lo, glm::vec3 hi, std::span<const glm::vec2> outline,
                         float margin) {
  const auto [mn, mx] = footprint(view_proj, lo, hi);
  if (!(mx.z >= 0.0f && mn.z <= 1.0f)) return false;
  if (outline.size() < 3) return true;  // a flat outline (a view seen edge on) says nothing
  // Separating axes: the footprint's two, then each edge's outward normal.
  glm::vec2 olo(1e30f), ohi(-1e30f);
  for (glm::vec2 v : outline) {
    olo = glm::min(olo, v);
    ohi = glm::max(ohi, v);
  }
  if (mn.x > ohi.x + margin || mx.x < olo.x - margin || mn.y > ohi.y + margin || mx.y < olo.y - margin) return false;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const glm::vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
    const glm::vec2 e = b - a;
    const float len = glm::length(e);
    if (!(len > 0.0f)) continue;
    const glm::vec2 n(e.y / len, -e.x / len);  // outward for a counter-clockwise outline
    // The footprint's corner farthest inside along n.
    const glm::vec2 inner(n.x > 0.0f ? mn.x : mx.x, n.y > 0.0f ? mn.y : mx.y);
    // For the edge (0,0) to (1,0), n is (0, −1) and `inner` takes the footprint's top: if even
    // that lies more than `margin` below the edge, the whole box is outside.
    if (glm::dot(n, inner - a) > margin) return false;
  }
  return true;
}

std::array<bool, k_max_shadow_cascades> plan_shadow_cascades(ShadowCacheState& state, const ShadowCascades& fresh,
                                                             std::vector<ShadowCaster> casters, float time,
                                                             const std::optional<ReceiverPyramid>& receivers) {
  const bool clock_moved = time != state.time;
  state.time = time;
  auto by_key = [](const ShadowCaster& a, const ShadowCaster& b) { return a.key < b.key; };
  std::sort(casters.begin(), casters.end(), by_key);
  // Casters in one list and not the other: the boxes where something changed.
  std::vector<const ShadowCaster*> changed;
  std::size_t i = 0, j = 0;
  const auto& old = state.casters;
  // Merges two lists sorted by key: old keys 3, 7 against new keys 3, 9 put the boxes of 7 and 9
  // in `changed`. A caster that moved has a new key, so both the place it left and the place it
  // reached are tested.
  while (i < old.size() || j < casters.size()) {
    if (j == casters.size() || (i < old.size() && old[i].key < casters[j].key)) changed.push_back(&old[i++]);
    else if (i == old.size() || casters[j].key < old[i].key) changed.push_back(&casters[j++]);
    else ++i, ++j;
  }
  std::array<bool, k_max_shadow_cascades> redraw{};
  for (std::uint32_t c = 0; c < k_max_shadow_cascades; ++c) {
    if (c >= fresh.count) {
      // A dropped cascade loses its layer, so it is drawn afresh if the count grows again.
      state.valid[c] = false;
      state.pending[c] = false;
      continue;
    }
    const ShadowCascade& f = fresh.cascades[c];
    const bool moved = !state.valid[c] || state.view_proj[c] != f.view_proj ||
                       (c == 0 && state.first_receivers != receivers);
    bool hit = false;
    // Tested against the box the layer was drawn with, because that is what its contents show; a
    // different fresh box already sets `moved`.
    for (const ShadowCaster* k : changed)
      if (box_in_cascade(state.view_proj[c], k->lo, k->hi)) {
        hit = true;
        break;
      }
    // An animated caster keeps its key while it sways, so the merge above cannot notice it.
    if (c == 0 && clock_moved && state.valid[c])
      for (const ShadowCaster& k : casters)
        if (k.animated && box_in_cascade(state.view_proj[c], k.lo, k.hi)) {
          hit = true;
          break;
        }
    // Far cascades (the farther half, from the second on) catch up with a
    // moving box or changing casters (a waving flag, a flying ball) on the
    // slower cadence.
    const bool far = c >= std::max(1u, fresh.count / 2);
    // A far layer drawn at frame 10 waits until frame 14. An invalid layer does not wait.
    const bool slow = far && state.valid[c] && state.frame - state.drawn_frame[c] < k_far_cascade_cadence;
    // The change list only spans one frame, so a postponed change would be forgotten without this
    // flag. A moved box needs none: its matrix still differs on the next frame.
    if (hit && slow) state.pending[c] = true;  // a change waits for the cascade's turn
    if (!((hit || moved || state.pending[c]) && !slow)) continue;
    redraw[c] = true;
    state.pending[c] = false;
    // Recorded only when the layer is redrawn, so a postponed cascade keeps the matrix that
    // matches its contents.
    state.view_proj[c] = f.view_proj;
    state.texel[c] = f.texel_size;
    state.valid[c] = true;
    state.drawn_frame[c] = state.frame;
    if (c == 0) state.first_receivers = receivers;
  }
  // Must come after the loop: `changed` points into both lists. The sorted list becomes the old
  // side of the next merge.
  state.casters = std::move(casters);
  ++state.frame;
  return redraw;
}

ShadowMapChoice choose_shadow_map(std::uint32_t requested, std::uint32_t layers, bool cpu_device, bool depth16_ok,
                                  std::uint64_t heap_bytes) {
  constexpr std::uint32_t k_smallest_preset = 2048;
  ShadowMapChoice c;
  c.size = requested;
  c.depth16 = cpu_device && depth16_ok;
  if (cpu_device) c.size = std::min(c.size, k_smallest_preset);
  // Recomputed for each candidate size. 8192 texels, 4 layers and 32-bit depth take 1 GiB; on a 2
  // GiB heap the limit is 512 MiB, so the size drops to 4096 (256 MiB). A heap size of 0 disables
  // the limit.
  auto bytes = [&] { return std::uint64_t(c.size) * c.size * layers * (c.depth16 ? 2u : 4u); };
  while (c.size > k_smallest_preset && heap_bytes && bytes() > heap_bytes / 4) c.size /= 2;
  c.bytes = bytes();
  return c;
}

std::string describe_shadow_map(const ShadowMapChoice& choice, std::uint32_t requested, std::uint32_t layers) {
  std::string s = common::format("ombres : {} cascade(s) de {} × {} texels, profondeur {} bits ({:.1} Mio)", layers,
                                 choice.size, choice.size, choice.depth16 ? 16 : 32,
                                 double(choice.bytes) / (1024.0 * 1024.0));
  // Only a changed size adds this suffix; 16-bit depth shows just in the bit count.
  if (choice.size != requested) s += common::format(" ; {} demandés, réduits pour ce périphérique", requested);
  return s;
}

}  // namespace engine
