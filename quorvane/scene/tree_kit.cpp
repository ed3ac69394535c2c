/*
 * Paints leaf pictures, bakes flat pictures of tree shapes for use as impostors, and builds the
 * meshes that go with them. Shapes and leaf atlases come first; then each shape is rasterised in
 * software, from the side and from above, into its own block of one atlas, which is dilated at the
 * end. A shape's position in the list is its block number, so the index and atlas height given to
 * build_shape_meshes must match the bake. Shading is done in linear colour and stored as sRGB
 * bytes.
 */
#include "quorvane/scene/tree_kit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/format.hpp"
#include "engine/gfx/color.hpp"

namespace quorvane::scene::trees {

namespace {

constexpr float two_pi = 6.28318530717958647692f;

std::uint8_t* pixel(engine::RgbaImage& img, std::uint32_t x, std::uint32_t y) {
  return &img.pixels[(std::size_t(y) * img.width + x) * 4];
}

// Cuts off the fraction where byte_round rounds: an encoded value of 127.5 becomes 127 here and
// 128 there.
std::uint8_t byte_trunc(float linear) {
  return static_cast<std::uint8_t>(engine::linear_to_srgb(std::clamp(linear, 0.0f, 1.0f)) * 255.0f);
}

std::uint8_t byte_round(float linear) {
  const float v = std::round(engine::linear_to_srgb(std::clamp(linear, 0.0f, 1.0f)) * 255.0f);
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

// Rows follow the numeric values of TreeSpecies, and a value past the end gets the last row. The
// colours are sRGB; bake_inputs converts them to linear.
const SpeciesColours& species_colours(TreeSpecies species) {
  static const std::array<SpeciesColours, species_count> table{{
      {{{{0.78f, 0.86f, 0.66f}, {0.70f, 0.82f, 0.60f}, {0.84f, 0.88f, 0.62f}}}, {0.85f, 0.82f, 0.78f}},
      {{{{0.70f, 0.80f, 0.56f}, {0.64f, 0.76f, 0.52f}, {0.76f, 0.80f, 0.54f}}}, {0.85f, 0.82f, 0.78f}},
      {{{{0.84f, 0.92f, 0.66f}, {0.78f, 0.88f, 0.62f}, {0.88f, 0.92f, 0.60f}}}, {1.0f, 1.0f, 0.98f}},
      {{{{0.70f, 0.78f, 0.66f}, {0.64f, 0.74f, 0.62f}, {0.74f, 0.78f, 0.64f}}}, {1.0f, 0.92f, 0.86f}},
      {{{{0.66f, 0.78f, 0.66f}, {0.60f, 0.72f, 0.62f}, {0.70f, 0.80f, 0.68f}}}, {0.85f, 0.82f, 0.78f}},
  }};
  return table[std::min<std::size_t>(static_cast<std::size_t>(species), species_count - 1)];
}

// Rounds up to whole rows of 12 blocks: 12 shapes need one row, 13 need two, and none gives height
// 0.
std::uint32_t impostor_atlas_height(std::size_t shapes) {
  return impostor_block_height * static_cast<std::uint32_t>((shapes + 11) / 12);
}

glm::uvec2 impostor_block_origin(std::uint32_t index) {
  return {impostor_cell_width * (index % 12), impostor_block_height * (index / 12)};
}

engine::RgbaImage filled_image(std::uint32_t width, std::uint32_t height,
                               std::array<std::uint8_t, 4> value) {
  engine::RgbaImage img;
  img.width = width;
  img.height = height;
  img.pixels.resize(std::size_t(width) * height * 4);
  for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
    std::copy(value.begin(), value.end(), img.pixels.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return img;
}

// Scatters 420 leaves over each of four 512 x 512 blocks, later ones painting over earlier ones.
// The seeds are fixed, so the picture is repeatable; a leaf uses six random numbers, or five for
// conifers, and adding, dropping or reordering a draw changes the leaves that follow.
engine::RgbaImage leaf_atlas(bool conifer) {
  engine::RgbaImage img = filled_image(1024, 1024, leaf_background);
  TreeRng rng;
  rng.mix.state = conifer ? 0x9E3779B97F4A701Aull : 0x9E3779B9704B667Bull;
  const glm::vec3 base = conifer ? glm::vec3(0.04f, 0.1156f, 0.0324f)
                                 : glm::vec3(0.1296f, 0.2704f, 0.04f);
  for (std::uint32_t b = 0; b < 4; ++b) {
    const float x0 = 512.0f * static_cast<float>(b % 2);
    const float y0 = 512.0f * static_cast<float>(b / 2);
    for (int leaf = 0; leaf < 420; ++leaf) {
      const float theta = two_pi * rng.unit();
      // The exponent 0.7 crowds leaves towards the middle, where 0.5 would spread them evenly over
      // the disc. A draw of 0.5 gives a distance of about 123 pixels.
      const float h = 200.0f * std::pow(rng.unit(), 0.7f);
      const float A = rng.unit();
      const float B = conifer ? 0.0f : rng.unit();
      const float psi = two_pi * rng.unit();
      const float bright = rng.unit();
      const float cx = x0 + 256.0f + h * std::cos(theta);
      const float cy = y0 + 300.0f + 1.1f * h * std::sin(theta);
      const float len = conifer ? 18.0f + 12.0f * A : 14.0f + 10.0f * A;
      const float wid = conifer ? 0.12f * len : (0.38f + 0.12f * B) * len;
      const float f = (0.55f + 0.45f * bright) * (1.0f - 0.25f * h / 200.0f);
      const std::uint8_t r = byte_trunc(base.x * f);
      const std::uint8_t g = byte_trunc(base.y * f);
      const std::uint8_t bl = byte_trunc(base.z * f);
      const float E = std::max(len, wid) + 1.0f;
      const float cs = std::cos(psi), sn = std::sin(psi);
      // Keeps a leaf inside its block. Centres can lie as low as row 300 + 220 = 520 of a 512-row
      // block, so without the limit the lowest leaves would spill into the next block or past the
      // image.
      const int col0 = static_cast<int>(std::max(x0, cx - E));
      const int col1 = static_cast<int>(std::min(x0 + 511.0f, cx + E));
      const int row0 = static_cast<int>(std::max(y0, cy - E));
      const int row1 = static_cast<int>(std::min(y0 + 511.0f, cy + E));
      for (int Y = row0; Y < row1; ++Y) {
        for (int X = col0; X < col1; ++X) {
          const float dx = static_cast<float>(X) + 0.5f - cx;
          const float dy = static_cast<float>(Y) + 0.5f - cy;
          // Turns the offset by psi into the leaf's own axes, where length and width each span -1
          // to 1. The half-width narrows towards both tips: at qx = 0.5 it is 0.75 to the power
          // 0.8, about 0.79.
          const float qx = (dx * cs + dy * sn) / len;
          const float qy = (dy * cs - dx * sn) / wid;
          if (std::abs(qx) > 1.0f) continue;
          if (std::abs(qy) > std::pow(std::max(0.0f, 1.0f - qx * qx), 0.8f)) continue;
          std::uint8_t* p = pixel(img, static_cast<std::uint32_t>(X), static_cast<std::uint32_t>(Y));
          p[0] = r;
          p[1] = g;
          p[2] = bl;
          p[3] = 255;
        }
      }
    }
  }
  return img;
}

// A photo, when given, replaces the painted atlas. Only a pointer to the picture is kept, so the
// photo or atlas must outlive the returned inputs.
BakeInputs bake_inputs(TreeSpecies species, const engine::RgbaImage* foliage_photo,
                       const engine::RgbaImage& broadleaf_atlas,
                       const engine::RgbaImage& conifer_atlas,
                       std::optional<glm::vec3> bark_mean) {
  const SpeciesColours& c = species_colours(species);
  BakeInputs in;
  in.leaf_image = foliage_photo ? foliage_photo
                                : (species_info(species).conifer ? &conifer_atlas : &broadleaf_atlas);
  const auto lin = [](glm::vec3 s) {
    return glm::vec3(engine::srgb_to_linear(s.x), engine::srgb_to_linear(s.y), engine::srgb_to_linear(s.z));
  };
  in.leaf_tint = lin(c.leaves[0]);
  in.bark_colour = lin(c.bark) * bark_mean.value_or(default_bark_mean);
  return in;
}

// Maps a point to pixels within a view's cell, with a depth that grows towards the viewer. Across,
// x from -1.15 to 1.15 covers 0 to 128. The negative divisor puts the top of the tree at row 0 of
// the side view: y = 1.1 * stretch gives 0, y = 0 gives 128.
glm::vec3 bake_project(BakeView view, glm::vec3 p, float stretch) {
  const float col = (p.x / 1.15f * 0.5f + 0.5f) * 128.0f;
  if (view == BakeView::Side) {
    return {col, (p.y / (-1.1f * stretch) * 0.5f + 0.5f) * 256.0f, p.z};
  }
  return {col, (p.z / 1.15f * 0.5f + 0.5f) * 128.0f, p.y};
}

namespace {

// Draws triangles into one cell of the atlas with a depth test. Indices must be valid for the
// positions, while vertices without a normal, colour or uv count as facing up, fully lit and at
// the picture's corner.
void raster_mesh(engine::RgbaImage& atlas, glm::uvec2 origin, std::uint32_t w, std::uint32_t h,
                 std::vector<float>& depth, BakeView view, float stretch, const TreeMeshData& m,
                 bool leaf, const BakeInputs& in) {
  const auto edge = [](glm::vec2 a, glm::vec2 b, glm::vec2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  };
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    glm::vec3 s[3];
    float light[3];
    glm::vec2 uv[3];
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t vi = m.indices[t + static_cast<std::size_t>(k)];
      s[k] = bake_project(view, m.positions[vi], stretch);
      const float ny = vi < m.normals.size() ? m.normals[vi].y : 1.0f;
      const float red = vi < m.colours.size() ? m.colours[vi].x : 1.0f;
      light[k] = (0.75f + 0.25f * std::max(ny, 0.0f)) * red;
      uv[k] = vi < m.uvs.size() ? m.uvs[vi] : glm::vec2(0.0f);
    }
    const glm::vec2 a(s[0]), b(s[1]), c(s[2]);
    const float area = edge(a, b, c);
    // Dividing by the signed area makes the weights positive inside for either winding, so both
    // sides of a card are drawn. Slivers are dropped first because the division would blow up.
    if (std::abs(area) < 1e-6f) continue;
    const float fx0 = std::floor(std::min({a.x, b.x, c.x}));
    const float fx1 = std::ceil(std::max({a.x, b.x, c.x}));
    const float fy0 = std::floor(std::min({a.y, b.y, c.y}));
    const float fy1 = std::ceil(std::max({a.y, b.y, c.y}));
    // Clamping comes before the conversion to int so that far-off coordinates fit. A clamped box
    // always holds a pixel, so the test for a triangle outside the cell uses the unclamped bounds.
    const int x0 = static_cast<int>(std::clamp(fx0, 0.0f, static_cast<float>(w - 1)));
    const int x1 = static_cast<int>(std::clamp(fx1, 0.0f, static_cast<float>(w - 1)));
    const int y0 = static_cast<int>(std::clamp(fy0, 0.0f, static_cast<float>(h - 1)));
    const int y1 = static_cast<int>(std::clamp(fy1, 0.0f, static_cast<float>(h - 1)));
    if (fx1 < 0.0f || fy1 < 0.0f || fx0 > static_cast<float>(w - 1) ||
        fy0 > static_cast<float>(h - 1)) {
      continue;
    }
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        const float w0 = edge(b, c, p) / area;
        const float w1 = edge(c, a, p) / area;
        const float w2 = edge(a, b, p) / area;
        if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
        const float d = w0 * s[0].z + w1 * s[1].z + w2 * s[2].z;
        float& stored = depth[std::size_t(y) * w + static_cast<std::size_t>(x)];
        // On equal depth the earlier triangle stays, and since bake_view draws the tubes first,
        // wood wins over a leaf at the same depth.
        if (stored >= d) continue;
        glm::vec3 texel = in.bark_colour;
        if (leaf) {
          const engine::RgbaImage& img = *in.leaf_image;
          const glm::vec2 u = w0 * uv[0] + w1 * uv[1] + w2 * uv[2];
          // Picks the texel holding the coordinate, without wrapping: at a width of 1024, 1.0
          // gives 1024 and is pulled back to 1023, and negatives give 0. The cap at 4.0e9 keeps
          // the cast within 32 bits.
          const auto idx = [](float f, std::uint32_t n) {
            const float v = std::max(0.0f, std::trunc(f * static_cast<float>(n)));
            return std::min<std::uint32_t>(n - 1, static_cast<std::uint32_t>(std::min(v, 4.0e9f)));
          };
          const std::uint8_t* tp = img.at(idx(u.x, img.width), idx(u.y, img.height));
          // Skipping before the depth is stored lets whatever lies behind the gaps in a leaf card
          // still show.
          if (tp[3] < 128) continue;
          texel = glm::vec3(engine::srgb_to_linear(tp[0] / 255.0f), engine::srgb_to_linear(tp[1] / 255.0f),
                            engine::srgb_to_linear(tp[2] / 255.0f)) *
                  in.leaf_tint;
        }
        stored = d;
        const float k = w0 * light[0] + w1 * light[1] + w2 * light[2];
        std::uint8_t* out = pixel(atlas, origin.x + static_cast<std::uint32_t>(x),
                                  origin.y + static_cast<std::uint32_t>(y));
        out[0] = byte_round(texel.x * k);
        out[1] = byte_round(texel.y * k);
        out[2] = byte_round(texel.z * k);
        out[3] = 255;
      }
    }
  }
}

}  // namespace

// The side view fills the upper part of a shape's block, the top view the part below. A view that
// would cross the atlas edge is left out without notice. Tubes and cards share one depth buffer,
// so branches and leaves hide each other correctly.
void bake_view(engine::RgbaImage& atlas, std::uint32_t index, BakeView view, float stretch,
               const TreeMeshData& tubes, const TreeMeshData& cards, const BakeInputs& in) {
  const std::uint32_t w = impostor_cell_width;
  const std::uint32_t h = view == BakeView::Side ? impostor_side_height : impostor_cell_width;
  glm::uvec2 origin = impostor_block_origin(index);
  if (view == BakeView::Top) origin.y += impostor_side_height;
  if (origin.x + w > atlas.width || origin.y + h > atlas.height) return;
  std::vector<float> depth(std::size_t(w) * h, std::numeric_limits<float>::lowest());
  raster_mesh(atlas, origin, w, h, depth, view, stretch, tubes, false, in);
  if (in.leaf_image && in.leaf_image->width > 0 && in.leaf_image->height > 0) {
    raster_mesh(atlas, origin, w, h, depth, view, stretch, cards, true, in);
  }
}

// The cards are made with the same arguments as the leaves mesh in build_shape_meshes; change both
// together to keep impostor and tree alike.
void bake_shape(engine::RgbaImage& atlas, std::uint32_t index, const TreeShape& shape,
                const BakeInputs& in) {
  const TreeMeshData tubes = branch_tube_mesh(shape);
  const TreeMeshData cards = leaf_card_mesh(shape, 1, 1.0f);
  bake_view(atlas, index, BakeView::Side, shape.stretch, tubes, cards, in);
  bake_view(atlas, index, BakeView::Top, shape.stretch, tubes, cards, in);
}

// Spreads colour into pixels of alpha 0, one pixel further per pass, so that filtering along a
// silhouette picks up tree colours. New pixels get alpha 1: enough to count as a source in the
// next pass, yet almost transparent. Sources of 100 and 103 average to 101, rounded down.
void dilate(engine::RgbaImage& atlas, int passes) {
  const std::uint32_t w = atlas.width, h = atlas.height;
  for (int pass = 0; pass < passes; ++pass) {
    // Reading from a copy keeps pixels filled in this pass from feeding their neighbours;
    // otherwise colour would run right and down across the image in a single pass.
    const std::vector<std::uint8_t> copy = atlas.pixels;
    const auto at = [&](std::uint32_t x, std::uint32_t y) {
      return &copy[(std::size_t(y) * w + x) * 4];
    };
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        if (at(x, y)[3] != 0) continue;
        unsigned sum[3] = {0, 0, 0};
        unsigned n = 0;
        const auto take = [&](std::uint32_t nx, std::uint32_t ny) {
          const std::uint8_t* q = at(nx, ny);
          if (q[3] == 0) return;
          sum[0] += q[0];
          sum[1] += q[1];
          sum[2] += q[2];
          ++n;
        };
        if (x > 0) take(x - 1, y);
        if (x + 1 < w) take(x + 1, y);
        if (y > 0) take(x, y - 1);
        if (y + 1 < h) take(x, y + 1);
        if (n == 0) continue;
        std::uint8_t* out = pixel(atlas, x, y);
        out[0] = static_cast<std::uint8_t>(sum[0] / n);
        out[1] = static_cast<std::uint8_t>(sum[1] / n);
        out[2] = static_cast<std::uint8_t>(sum[2] / n);
        out[3] = 1;
      }
    }
  }
}

KitPictures paint_kit_pictures() {
  KitPictures kit;
  kit.shapes = generate_all_shapes();
  kit.broadleaf_atlas = leaf_atlas(false);
  kit.conifer_atlas = leaf_atlas(true);
  return kit;
}

// Bakes shapes[i] into block i. The species value indexes the photo arrays directly, so it must be
// a valid one.
engine::RgbaImage bake_impostor_atlas(std::span<const TreeShape> shapes, const SpeciesPhotos& photos,
                                      const engine::RgbaImage& broadleaf_atlas,
                                      const engine::RgbaImage& conifer_atlas) {
  engine::RgbaImage atlas =
      filled_image(impostor_atlas_px_width, impostor_atlas_height(shapes.size()), impostor_background);
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const TreeShape& shape = shapes[i];
    const auto sp = static_cast<std::size_t>(shape.species);
    const BakeInputs in =
        bake_inputs(shape.species, photos.foliage[sp], broadleaf_atlas, conifer_atlas, photos.bark_mean[sp]);
    bake_shape(atlas, static_cast<std::uint32_t>(i), shape, in);
  }
  // Has to follow the last bake, since it spreads the colours already in the atlas.
  dilate(atlas, 6);
  return atlas;
}

// The bake reads the shapes and both leaf atlases, so they must be painted before it runs.
KitPictures build_kit_pictures(const SpeciesPhotos& photos) {
  KitPictures kit = paint_kit_pictures();
  kit.impostor_atlas = bake_impostor_atlas(kit.shapes, photos, kit.broadleaf_atlas, kit.conifer_atlas);
  return kit;
}

std::string kit_log_line(std::size_t shapes, std::uint32_t atlas_width, std::uint32_t atlas_height,
                         double milliseconds) {
  return common::format("arbres : {} modèles, imposteurs {}×{} px, {:.0} ms", shapes, atlas_width,
                        atlas_height, milliseconds);
}

ShapeMeshes build_shape_meshes(const TreeShape& shape, std::uint32_t index, float atlas_height,
                               const engine::Log* log) {
  ShapeMeshes m;
  const bool conifer = species_info(shape.species).conifer;
  m.branches = build_tree_mesh(branch_tube_mesh(shape), true, log);
  m.leaves = build_tree_mesh(leaf_card_mesh(shape, 1, 1.0f), false);
  m.leaves_lod = build_tree_mesh(leaf_card_mesh(shape, conifer ? 2 : 3, 1.45f), false);
  // The leaf shader rounds the crown from the shape's envelope.
  m.leaves.uvs1.assign(m.leaves.positions.size(), glm::vec2(shape.stretch, 0.0f));
  // Filled apart from the other leaves because the list needs one entry per vertex and the two
  // meshes can differ in vertex count.
  m.leaves_lod.uvs1.assign(m.leaves_lod.positions.size(), glm::vec2(shape.stretch, 0.0f));
  m.impostor = build_tree_mesh(impostor_quads(shape.stretch, index, atlas_height), false);
  m.stretch = shape.stretch;
  m.species = shape.species;
  return m;
}

}  // namespace quorvane::scene::trees
