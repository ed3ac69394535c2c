/*
 * Decodes PNG files into raw samples and converts these to 16-bit grey, 8-bit grey or 8-bit RGBA,
 * the last of which can be resized. Decoding runs in fixed steps: check the signature, read the
 * header, allocate the buffers, read the rows, then copy them into a DecodedImage without row
 * padding. The conversions rely on what decoding guarantees, namely one to four channels of 8 or
 * 16 bits. Failures while decoding come back as French messages, and libpng's long jumps do not
 * leave the two reading steps.
 */
#include "quorvane/course/image.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/unicode_case.hpp"

namespace quorvane::inline course {
namespace {

// libpng reports errors through this record and a long jump back into the
// reading step that is running. The reading steps below hold only trivially
// destructible locals, so the jump skips no destructor.
struct PngErrorSink {
  // Longer libpng messages are cut to 255 characters plus the terminator.
  char text[256] = {};
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngErrorSink*>(png_get_error_ptr(png));
  if (sink) {
    std::snprintf(sink->text, sizeof sink->text, "%s", message ? message : "erreur PNG");
  }
  // libpng requires that an error handler does not return, so control goes back to the setjmp of
  // the running step, which then returns false.
  png_longjmp(png, 1);
}

// Warnings are dropped and decoding goes on.
void on_png_warning(png_structp, png_const_charp) {}

// Owns the file and the libpng structures, so every early return in decode_png releases them.
// libpng keeps the address of `sink`, so the object must stay where it is once the read structure
// exists.
struct PngReader {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngErrorSink sink;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 0;
  std::uint32_t bit_depth = 0;
  std::size_t row_bytes = 0;

  ~PngReader() {
    // `info` is still null if its creation failed after `png` was made.
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

// Reads the header and sets up the expansions: palette to RGB, grey below 8
// bits to 8 bits, transparency chunks to an alpha channel.
bool read_header(PngReader& r) {
  // Each reading step sets its own jump target, because jumping into a function that has already
  // returned is undefined.
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_init_io(r.png, r.file);
  // decode_png has already consumed the 8 signature bytes, so libpng must not expect them in the
  // stream.
  png_set_sig_bytes(r.png, 8);
  png_read_info(r.png, r.info);
  png_set_expand(r.png);
  png_set_interlace_handling(r.png);
  // The expansions change the pixel layout, so the values below are read after this call. An
  // opaque palette image then reports 3 channels of 8 bits.
  png_read_update_info(r.png, r.info);
  r.width = png_get_image_width(r.png, r.info);
  r.height = png_get_image_height(r.png, r.info);
  r.channels = png_get_channels(r.png, r.info);
  r.bit_depth = png_get_bit_depth(r.png, r.info);
  r.row_bytes = png_get_rowbytes(r.png, r.info);
  return true;
}

bool read_rows(PngReader& r, png_bytepp rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  // Fills all rows, running the passes of an interlaced image as needed; `rows` must hold one
  // pointer per image row.
  png_read_image(r.png, rows);
  png_read_end(r.png, nullptr);
  return true;
}

std::expected<DecodedImage, std::string> decode_png(const std::filesystem::path& file) {
  PngReader r;
  r.file = std::fopen(file.c_str(), "rb");
  if (!r.file) return std::unexpected("impossible d'ouvrir " + file.string());
  unsigned char signature[8] = {};
  if (std::fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    return std::unexpected(std::string("signature PNG invalide"));
  }
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.sink, on_png_error, on_png_warning);
  if (!r.png) return std::unexpected(std::string("décodeur PNG indisponible"));
  r.info = png_create_info_struct(r.png);
  if (!r.info) return std::unexpected(std::string("décodeur PNG indisponible"));
  if (!read_header(r)) return std::unexpected("PNG : " + std::string(r.sink.text));
  // Checked after expansion, when grey depths below 8 bits have already become 8.
  if (r.channels < 1 || r.channels > 4 || (r.bit_depth != 8 && r.bit_depth != 16)) {
    return std::unexpected(std::string("format de pixels PNG non pris en charge"));
  }
  if (r.width == 0 || r.height == 0) return std::unexpected(std::string("image vide"));

  DecodedImage image;
  image.width = r.width;
  image.height = r.height;
  image.channels = r.channels;
  image.bit_depth = r.bit_depth;
  std::vector<unsigned char> bytes;
  std::vector<png_bytep> rows;
  try {
    // Both buffers are sized here, outside the reading steps, so a long jump cannot skip their
    // destructors. An image too large for memory becomes an ordinary refusal.
    bytes.resize(r.row_bytes * r.height);
    rows.resize(r.height);
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string("image trop grande"));
  } catch (const std::length_error&) {
    return std::unexpected(std::string("image trop grande"));
  }
  // Rows are spaced by libpng's own row size, and the copy below packs them by width and channels.
  for (std::uint32_t y = 0; y < r.height; ++y) rows[y] = bytes.data() + y * r.row_bytes;
  if (!read_rows(r, rows.data())) return std::unexpected("PNG : " + std::string(r.sink.text));

  const std::size_t count = std::size_t{r.width} * r.height * r.channels;
  try {
    if (r.bit_depth == 8) {
      image.samples8.resize(count);
      for (std::uint32_t y = 0; y < r.height; ++y) {
        std::memcpy(image.samples8.data() + std::size_t{y} * r.width * r.channels, rows[y],
                    std::size_t{r.width} * r.channels);
      }
    } else {
      image.samples16.resize(count);
      for (std::uint32_t y = 0; y < r.height; ++y) {
        const unsigned char* row = rows[y];
        std::uint16_t* out = image.samples16.data() + std::size_t{y} * r.width * r.channels;
        for (std::size_t i = 0; i < std::size_t{r.width} * r.channels; ++i) {
          out[i] = static_cast<std::uint16_t>((row[2 * i] << 8) | row[2 * i + 1]);  // big-endian
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string("image trop grande"));
  }
  return image;
}

// Sample of channel c of pixel i on a 16-bit scale.
std::uint16_t sample16(const DecodedImage& image, std::size_t i, std::uint32_t c) {
  const std::size_t k = i * image.channels + c;
  // Multiplying by 257 maps the 8-bit range exactly onto 16 bits: 0 stays 0 and 255 becomes 65535.
  return image.bit_depth == 16 ? image.samples16[k]
                               : static_cast<std::uint16_t>(image.samples8[k] * 257u);
}

// Inverse of the 257 scaling, rounded to nearest: 385 gives 1 and 386 gives 2. The largest input,
// 65535, gives 255, so the cast cannot wrap.
std::uint8_t to8(std::uint16_t v) { return static_cast<std::uint8_t>((v + 128u) / 257u); }

// Rec. 709 luma on a 16-bit scale, colour channels only.
std::uint16_t luma16(const DecodedImage& image, std::size_t i) {
  // With one or two channels the first is the grey value; a second one is alpha and is ignored.
  if (image.channels <= 2) return sample16(image, i, 0);
  // The weights add up to 1, so equal channels keep their value. Full red alone gives 65535 *
  // 0.2126, rounded to 13933.
  const double l = 0.2126 * sample16(image, i, 0) + 0.7152 * sample16(image, i, 1) +
                   0.0722 * sample16(image, i, 2);
  return static_cast<std::uint16_t>(std::clamp(std::round(l), 0.0, 65535.0));
}

}  // namespace

std::expected<DecodedImage, std::string> decode_image_file(const std::filesystem::path& file) {
  // Lower-casing makes the test accept ".PNG" as well. The extension alone selects the decoder,
  // which then checks the signature itself.
  const std::string extension = common::ascii_lower(file.extension().string());
  if (extension != ".png") {
    return std::unexpected("format d'image inconnu : « " + file.filename().string() + " »");
  }
  return decode_png(file);
}

GreyImage16 to_grey16(const DecodedImage& image) {
  GreyImage16 out{image.width, image.height, {}};
  const std::size_t n = std::size_t{image.width} * image.height;
  out.pixels.resize(n);
  // Samples that already have the target format are copied exactly, with no rounding.
  if (image.channels == 1 && image.bit_depth == 16) {
    out.pixels = image.samples16;
    return out;
  }
  for (std::size_t i = 0; i < n; ++i) out.pixels[i] = luma16(image, i);
  return out;
}

GreyImage8 to_grey8(const DecodedImage& image) {
  GreyImage8 out{image.width, image.height, {}};
  const std::size_t n = std::size_t{image.width} * image.height;
  if (image.channels == 1 && image.bit_depth == 8) {
    out.pixels = image.samples8;
    return out;
  }
  out.pixels.resize(n);
  if (image.bit_depth == 8 && image.channels >= 3) {
    // Colour at 8 bits: luma on the 8-bit values.
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* p = &image.samples8[i * image.channels];
      // Working on the 8-bit values rounds once only. The pixel (10, 20, 30) gives 18.596 and
      // becomes 19.
      const double l = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
      out.pixels[i] = static_cast<std::uint8_t>(std::clamp(std::round(l), 0.0, 255.0));
    }
    return out;
  }
  // Only grey with alpha gets here at 8 bits, so the stride of `channels` steps over the alpha
  // samples.
  if (image.bit_depth == 8) {
    for (std::size_t i = 0; i < n; ++i) out.pixels[i] = image.samples8[i * image.channels];
    return out;
  }
  // What remains is 16-bit input, whose luma is taken at full depth before the reduction to 8
  // bits.
  for (std::size_t i = 0; i < n; ++i) out.pixels[i] = to8(luma16(image, i));
  return out;
}

RgbaImage to_rgba8(const DecodedImage& image) {
  RgbaImage out{image.width, image.height, {}};
  const std::size_t n = std::size_t{image.width} * image.height;
  out.pixels.resize(n * 4);
  // Reads one channel as 8 bits at either depth, so the cases below deal only with channel layout.
  auto at8 = [&](std::size_t i, std::uint32_t c) -> std::uint8_t {
    const std::size_t k = i * image.channels + c;
    return image.bit_depth == 8 ? image.samples8[k] : to8(image.samples16[k]);
  };
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t* p = &out.pixels[i * 4];
    switch (image.channels) {
      // Grey is repeated over the three colours, and images without alpha become fully opaque.
      case 1:
        p[0] = p[1] = p[2] = at8(i, 0);
        p[3] = 255;
        break;
      case 2:
        p[0] = p[1] = p[2] = at8(i, 0);
        p[3] = at8(i, 1);
        break;
      case 3:
        p[0] = at8(i, 0);
        p[1] = at8(i, 1);
        p[2] = at8(i, 2);
        p[3] = 255;
        break;
      default:
        for (std::uint32_t c = 0; c < 4; ++c) p[c] = at8(i, c);
        break;
    }
  }
  return out;
}

namespace {

// Weights of a one-dimensional triangle resampling from `in` to `out` samples.
struct Taps {
  std::vector<std::uint32_t> first;   // first input sample per output sample
  std::vector<std::uint32_t> count;   // number of input samples per output sample
  std::vector<float> weights;         // `count` weights per output sample, back to back
  std::vector<std::size_t> offset;    // start of each output sample's weights
};

// For each output sample, lists the input samples under a triangle centred on it, with weights
// that sum to 1. Going from 4 samples to 2, output 0 has centre 1 and support 2: inputs 0 to 3
// weigh 0.75, 0.75, 0.25 and 0, the last is dropped, and the rest become about 0.43, 0.43 and
// 0.14.
Taps triangle_taps(std::uint32_t in, std::uint32_t out) {
  Taps taps;
  const double ratio = static_cast<double>(in) / out;
  // Shrinking widens the triangle so that every input sample contributes; enlarging keeps a radius
  // of 1, which is linear interpolation.
  const double support = std::max(ratio, 1.0);  // filter radius in input samples
  for (std::uint32_t o = 0; o < out; ++o) {
    const double centre = (o + 0.5) * ratio;
    const auto lo = static_cast<std::int64_t>(std::floor(centre - support));
    const auto hi = static_cast<std::int64_t>(std::ceil(centre + support));
    // Taps beyond the image edge are cut off, and the later division by the sum makes up for their
    // missing weight.
    const std::int64_t first = std::max<std::int64_t>(lo, 0);
    const std::int64_t last = std::min<std::int64_t>(hi, static_cast<std::int64_t>(in) - 1);
    // Must be recorded before this sample's weights are appended, since it marks where they start.
    taps.offset.push_back(taps.weights.size());
    double sum = 0.0;
    std::uint32_t used = 0;
    std::uint32_t start = static_cast<std::uint32_t>(first);
    for (std::int64_t i = first; i <= last; ++i) {
      const double d = (static_cast<double>(i) + 0.5 - centre) / support;
      const double w = std::max(0.0, 1.0 - std::abs(d));
      taps.weights.push_back(static_cast<float>(w));
      sum += w;
      ++used;
    }
    // Taps of weight zero at either end add nothing: left out.
    if (sum > 0.0) {
      while (used > 0 && taps.weights.back() == 0.0f) {
        taps.weights.pop_back();
        --used;
      }
      std::size_t lead = 0;
      while (lead < used && taps.weights[taps.offset.back() + lead] == 0.0f) ++lead;
      // Only this output sample's leading zeros are erased. `start` and `used` must move with
      // them, or the remaining weights would apply to the wrong input samples.
      taps.weights.erase(taps.weights.begin() + static_cast<std::ptrdiff_t>(taps.offset.back()),
                         taps.weights.begin() + static_cast<std::ptrdiff_t>(taps.offset.back() + lead));
      used -= static_cast<std::uint32_t>(lead);
      start += static_cast<std::uint32_t>(lead);
    }
    if (sum <= 0.0) {
      // Degenerate: take the nearest sample.
      taps.weights.resize(taps.offset.back());
      start = static_cast<std::uint32_t>(
          std::clamp<std::int64_t>(static_cast<std::int64_t>(centre), 0, in - 1));
      taps.weights.push_back(1.0f);
      used = 1;
    } else {
      for (std::size_t k = taps.offset.back(); k < taps.weights.size(); ++k) {
        // Normalising keeps flat areas at their value, also at the borders where taps were cut.
        taps.weights[k] = static_cast<float>(taps.weights[k] / sum);
      }
    }
    taps.first.push_back(start);
    taps.count.push_back(used);
  }
  return taps;
}

}  // namespace

RgbaImage resize_triangle(const RgbaImage& image, std::uint32_t new_width,
                          std::uint32_t new_height) {
  // A requested size of zero is raised to 1, so the result has at least one pixel.
  new_width = std::max<std::uint32_t>(new_width, 1);
  new_height = std::max<std::uint32_t>(new_height, 1);
  // An empty source has no samples to weigh, so the result is filled with zeros, which is
  // transparent black.
  if (image.width == 0 || image.height == 0) {
    return RgbaImage{new_width, new_height,
                     std::vector<std::uint8_t>(std::size_t{new_width} * new_height * 4, 0)};
  }
  if (new_width == image.width && new_height == image.height) return image;

  // Horizontal pass into floats, then vertical pass into bytes.
  const Taps h = triangle_taps(image.width, new_width);
  // Holds the new width but still the old height. Staying in floats avoids rounding between the
  // two passes.
  std::vector<float> tmp(std::size_t{new_width} * image.height * 4);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* row = &image.pixels[std::size_t{y} * image.width * 4];
    for (std::uint32_t x = 0; x < new_width; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (std::uint32_t k = 0; k < h.count[x]; ++k) {
        const float w = h.weights[h.offset[x] + k];
        const std::uint8_t* p = row + std::size_t{h.first[x] + k} * 4;
        // Alpha is filtered with the same weights as the colours.
        for (int c = 0; c < 4; ++c) acc[c] += w * p[c];
      }
      float* out = &tmp[(std::size_t{y} * new_width + x) * 4];
      for (int c = 0; c < 4; ++c) out[c] = acc[c];
    }
  }
  // Row by row: each output row sums whole input rows, which the compiler
  // turns into wide vector arithmetic; per value the sum runs in tap order.
  const Taps v = triangle_taps(image.height, new_height);
  RgbaImage result{new_width, new_height,
                   std::vector<std::uint8_t>(std::size_t{new_width} * new_height * 4)};
  const std::size_t row_values = std::size_t{new_width} * 4;
  std::vector<float> acc(row_values);
  for (std::uint32_t y = 0; y < new_height; ++y) {
    // The accumulator is shared by all output rows, so it must be cleared before each one.
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (std::uint32_t k = 0; k < v.count[y]; ++k) {
      const float w = v.weights[v.offset[y] + k];
      // The vertical taps count rows, so the offset is a whole row of `row_values` floats.
      const float* p = &tmp[std::size_t{v.first[y] + k} * row_values];
      float* a = acc.data();
      for (std::size_t i = 0; i < row_values; ++i) a[i] += w * p[i];
    }
    std::uint8_t* out = &result.pixels[std::size_t{y} * row_values];
    for (std::size_t i = 0; i < row_values; ++i) {
      // The only rounding of the resize; the clamp keeps small float errors from wrapping in the
      // cast to a byte.
      out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(acc[i]), 0L, 255L));
    }
  }
  return result;
}

}  // namespace quorvane::course
