/*
 * Decodes GIMP patterns by hand and PNG or JPEG through stb into RGBA8 images, reworks them and
 * writes them back to disk. The rework functions leave their source untouched and return a new
 * image, so calls can be chained and share no state. tile and atlas_2x2 go through resize, and
 * float results become bytes in to_byte. resize, tile and crop reach pixels by index without a
 * check, so a source needs at least one pixel and exactly width × height × 4 bytes. File and
 * format errors come back as text in std::expected.
 */
#include "texkit/image.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace texkit {
namespace fs = std::filesystem;

namespace {

// Does no bounds check: the caller must have made sure that at + 3 lies inside the buffer.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

// Rounds to nearest, halves away from zero, before clamping: 127.5 gives 128, 400 gives 255, -3
// gives 0.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Undoes the sRGB transfer curve, from a byte to linear light in 0 to 1.
float srgb_to_linear(std::uint8_t c) {
  const float v = c / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

std::expected<Image, std::string> decode_pattern(const std::vector<std::uint8_t>& bytes) {
  // The fixed header fields fill 24 bytes, so this test must come before the reads below.
  if (bytes.size() < 24) return std::unexpected("motif GIMP tronqué");
  const std::uint32_t header = be32(bytes, 0), version = be32(bytes, 4);
  const std::uint32_t w = be32(bytes, 8), h = be32(bytes, 12), bpp = be32(bytes, 16);
  if (bytes[20] != 'G' || bytes[21] != 'P' || bytes[22] != 'A' || bytes[23] != 'T' || version != 1)
    return std::unexpected("pas un motif GIMP");
  // These limits keep the output at 8192 × 8192 × 4 bytes at most, and a header of 24 or more
  // keeps the pixels clear of the fields just read.
  if (w == 0 || h == 0 || w > 8192 || h > 8192 || bpp < 1 || bpp > 4 || header < 24)
    return std::unexpected("en-tête de motif GIMP invalide");
  // Pixels start at `header`, which skips the name without reading it. Bytes after the last pixel
  // are accepted and ignored.
  const std::size_t need = std::size_t{header} + std::size_t{w} * h * bpp;
  if (bytes.size() < need) return std::unexpected("motif GIMP tronqué");
  Image out{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
    const std::uint8_t* p = bytes.data() + header + i * bpp;
    std::uint8_t* q = out.rgba.data() + i * 4;
    // One and two bytes are grey, spread over R, G and B; depths without an alpha byte become
    // opaque.
    switch (bpp) {
      case 1: q[0] = q[1] = q[2] = p[0]; q[3] = 255; break;
      case 2: q[0] = q[1] = q[2] = p[0]; q[3] = p[1]; break;
      case 3: q[0] = p[0]; q[1] = p[1]; q[2] = p[2]; q[3] = 255; break;
      default: q[0] = p[0]; q[1] = p[1]; q[2] = p[2]; q[3] = p[3]; break;
    }
  }
  return out;
}

std::expected<Image, std::string> read_image(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("fichier introuvable : " + path.string());
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The test is case-sensitive; a file with another extension goes to stb, which looks at the
  // content.
  if (path.extension() == ".pat") {
    auto img = decode_pattern(bytes);
    if (!img) return std::unexpected(path.string() + " : " + img.error());
    return img;
  }
  int w = 0, h = 0, n = 0;
  // The final 4 makes stb deliver RGBA whatever the file holds, so the copy below can count on
  // four bytes a pixel; `n` only receives the file's own channel count.
  stbi_uc* px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (!px) return std::unexpected(path.string() + " : image illisible (" + stbi_failure_reason() + ")");
  Image out{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
            std::vector<std::uint8_t>(px, px + std::size_t(w) * h * 4)};
  stbi_image_free(px);
  return out;
}

std::expected<void, std::string> write_image(const Image& image, const fs::path& path) {
  std::error_code ec;
  // `ec` keeps this call from throwing on a filesystem error; if the folder is still absent, the
  // write below fails and reports it.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  int ok = 0;
  if (path.extension() == ".png") {
    ok = stbi_write_png(path.c_str(), w, h, 4, image.rgba.data(), w * 4);
  } else {
    // Every extension but ".png" ends up here as JPEG. The pixels are repacked to three bytes,
    // which drops alpha.
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i)
      std::copy_n(image.rgba.data() + i * 4, 3, rgb.data() + i * 3);
    ok = stbi_write_jpg(path.c_str(), w, h, 3, rgb.data(), 92);
  }
  if (!ok) return std::unexpected("écriture impossible : " + path.string());
  return {};
}

Image resize(const Image& image, std::uint32_t width, std::uint32_t height, bool wrap) {
  Image out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  const auto sw = static_cast<std::int64_t>(image.width), sh = static_cast<std::int64_t>(image.height);
  auto at = [&](std::int64_t x, std::int64_t y, int c) -> float {
    if (wrap) {
      // % keeps the sign of its left side, hence the second step: x = -1 with sw = 4 gives (-1 +
      // 4) % 4 = 3, the last column.
      x = ((x % sw) + sw) % sw;
      y = ((y % sh) + sh) % sh;
    } else {
      x = std::clamp<std::int64_t>(x, 0, sw - 1);
      y = std::clamp<std::int64_t>(y, 0, sh - 1);
    }
    return image.rgba[(std::size_t(y) * image.width + std::size_t(x)) * 4 + c];
  };
  // Shrinking averages a box of source pixels around each sample, so that
  // fine grass blades turn into their mean colour rather than into noise.
  const float fx = float(sw) / width, fy = float(sh) / height;
  // Samples per output pixel on each axis: 64 to 8 gives fx = 8 and eight samples, while enlarging
  // gives one, plain bilinear.
  const int nx = std::max(1, int(std::ceil(fx))), ny = std::max(1, int(std::ceil(fy)));
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c) {
        float sum = 0;
        for (int j = 0; j < ny; ++j)
          for (int i = 0; i < nx; ++i) {
            // Samples sit at the middle of equal parts of the output pixel; the -0.5 moves from
            // pixel edges to pixel centres. At equal size sx is x itself, so pixels pass through
            // unchanged. From 64 to 8, the samples for x = 0 fall on source columns 0 to 7.
            const float sx = (x + (i + 0.5f) / nx) * fx - 0.5f, sy = (y + (j + 0.5f) / ny) * fy - 0.5f;
            const auto x0 = static_cast<std::int64_t>(std::floor(sx)), y0 = static_cast<std::int64_t>(std::floor(sy));
            const float tx = sx - x0, ty = sy - y0;
            sum += (at(x0, y0, c) * (1 - tx) + at(x0 + 1, y0, c) * tx) * (1 - ty) +
                   (at(x0, y0 + 1, c) * (1 - tx) + at(x0 + 1, y0 + 1, c) * tx) * ty;
          }
        out.rgba[(std::size_t{y} * width + x) * 4 + c] = to_byte(sum / float(nx * ny));
      }
  return out;
}

// Builds the whole repeated image in memory before shrinking it, so the cost grows with the square
// of `times`. A `times` of 0 counts as 1.
Image tile(const Image& image, std::uint32_t times, std::uint32_t max_size) {
  times = std::max(times, 1u);
  Image big{image.width * times, image.height * times, {}};
  big.rgba.resize(std::size_t{big.width} * big.height * 4);
  for (std::uint32_t y = 0; y < big.height; ++y)
    for (std::uint32_t x = 0; x < big.width; ++x)
      std::copy_n(image.rgba.data() + (std::size_t{y % image.height} * image.width + x % image.width) * 4, 4,
                  big.rgba.data() + (std::size_t{y} * big.width + x) * 4);
  if (big.width <= max_size && big.height <= max_size) return big;
  // One factor for both sides keeps the proportions: 800 × 400 with max_size 256 gives k = 0.32
  // and 256 × 128. The minimum of 1 below stops a very thin side from vanishing, and wrapping
  // keeps the result tileable.
  const float k = float(max_size) / float(std::max(big.width, big.height));
  return resize(big, std::max(1u, std::uint32_t(big.width * k)), std::max(1u, std::uint32_t(big.height * k)), true);
}

Image crop(const Image& image, float x0, float y0, float x1, float y1) {
  auto px = [](float f, std::uint32_t n) { return std::uint32_t(std::clamp(f, 0.0f, 1.0f) * float(n)); };
  // The left and top edges stop at the last pixel, and the right and bottom ones are at least one
  // further, so reversed or outside rectangles still yield a pixel. On 10 columns, x0 = 1.5 and x1
  // = -1 give l = 9 and r = 10.
  const std::uint32_t l = std::min(px(x0, image.width), image.width - 1), t = std::min(px(y0, image.height), image.height - 1);
  const std::uint32_t r = std::max(px(x1, image.width), l + 1), b = std::max(px(y1, image.height), t + 1);
  Image out{r - l, b - t, {}};
  out.rgba.resize(std::size_t{out.width} * out.height * 4);
  for (std::uint32_t y = 0; y < out.height; ++y)
    std::copy_n(image.rgba.data() + (std::size_t{t + y} * image.width + l) * 4, std::size_t{out.width} * 4,
                out.rgba.data() + std::size_t{y} * out.width * 4);
  return out;
}

// Multiplies the stored sRGB bytes directly, without going through linear light.
Image tint(const Image& image, float r, float g, float b) {
  Image out = image;
  for (std::size_t i = 0; i + 3 < out.rgba.size(); i += 4) {
    out.rgba[i] = to_byte(out.rgba[i] * r);
    out.rgba[i + 1] = to_byte(out.rgba[i + 1] * g);
    out.rgba[i + 2] = to_byte(out.rgba[i + 2] * b);
  }
  return out;
}

Image desaturate(const Image& image, float amount) {
  Image out = image;
  for (std::size_t i = 0; i + 3 < out.rgba.size(); i += 4) {
    // Taken before the loop changes any channel, so all three move towards the same grey. The
    // weights add up to 1, which leaves a grey pixel as it is; pure red 255 gives 54.
    const float grey = 0.2126f * out.rgba[i] + 0.7152f * out.rgba[i + 1] + 0.0722f * out.rgba[i + 2];
    for (int c = 0; c < 3; ++c) out.rgba[i + c] = to_byte(out.rgba[i + c] + (grey - out.rgba[i + c]) * amount);
  }
  return out;
}

// Luminance is taken in linear light, then stretched to the image's own range, so `strength` acts
// on relative contrast: a faint photo gets as much relief as a strong one.
Image normal_height(const Image& image, float strength) {
  const std::uint32_t w = image.width, h = image.height;
  std::vector<float> height(std::size_t{w} * h);
  for (std::size_t i = 0; i < height.size(); ++i) {
    const std::uint8_t* p = image.rgba.data() + i * 4;
    height[i] = 0.2126f * srgb_to_linear(p[0]) + 0.7152f * srgb_to_linear(p[1]) + 0.0722f * srgb_to_linear(p[2]);
  }
  // Start values are reversed so that the first height replaces them.
  float lo = 1, hi = 0;
  for (float v : height) lo = std::min(lo, v), hi = std::max(hi, v);
  // A flat image has no range; dividing by 1 instead of 0 gives height 0 everywhere.
  const float span = hi > lo ? hi - lo : 1.0f;
  for (float& v : height) v = (v - lo) / span;
  auto hgt = [&](std::int64_t x, std::int64_t y) {
    x = ((x % w) + w) % w;
    y = ((y % h) + h) % h;
    return height[std::size_t(y) * w + std::size_t(x)];
  };
  Image out{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // x is widened before subtracting because an unsigned 0 - 1 would become 4294967295, which
      // for w = 6 wraps to column 3 instead of 5.
      const float dx = (hgt(x + 1, y) - hgt(std::int64_t(x) - 1, y)) * strength;
      const float dy = (hgt(x, y + 1) - hgt(x, std::int64_t(y) - 1)) * strength;
      // The normal is (-dx, -dy, 1) / len, leaning away from rising brightness; len is at least 1.
      // With dx = 1 and dy = 0, R is (1 - 0.707) / 2 × 255, about 37.
      const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
      std::uint8_t* q = out.rgba.data() + (std::size_t{y} * w + x) * 4;
      q[0] = to_byte((-dx / len + 1.0f) * 0.5f * 255.0f);
      q[1] = to_byte((-dy / len + 1.0f) * 0.5f * 255.0f);
      q[2] = to_byte(hgt(x, y) * 255.0f);
      q[3] = 255;
    }
  return out;
}

Image atlas_2x2(const std::vector<Image>& cells, std::uint32_t cell) {
  // cell × cell × 16 is four cells of RGBA. Zero fill leaves a missing cell transparent black;
  // images after the fourth are ignored.
  Image out{cell * 2, cell * 2, std::vector<std::uint8_t>(std::size_t{cell} * cell * 16, 0)};
  for (std::size_t k = 0; k < cells.size() && k < 4; ++k) {
    // Clamped, since a card does not tile and its opposite edge must not bleed in. Each source is
    // stretched to a square, whatever its proportions.
    const Image c = resize(cells[k], cell, cell, false);
    const std::uint32_t ox = (k % 2) * cell, oy = std::uint32_t(k / 2) * cell;
    for (std::uint32_t y = 0; y < cell; ++y)
      std::copy_n(c.rgba.data() + std::size_t{y} * cell * 4, std::size_t{cell} * 4,
                  out.rgba.data() + (std::size_t{oy + y} * out.width + ox) * 4);
  }
  return out;
}

}  // namespace texkit
