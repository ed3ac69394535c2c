/*
 * Turns grey sample grids into PNG bytes with libpng and RGB images into JPEG bytes with the stb
 * headers, all in memory. Both encoders hand their output piece by piece to a callback that
 * appends to a std::string held by the calling function. The two PNG entry points check the sample
 * count and then share grey_png; encode_jpeg shrinks an image that is too large and passes the
 * result to encode_jpeg_whole. Failures come back as a Result carrying a French message.
 */
#include "lindoveau/build_folder_codecs.hpp"

#include <png.h>

#include <cmath>
#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#endif
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace lindoveau::build {

namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// Nothing is buffered here, but the function must exist: given null, libpng falls back on its own
// flush, which takes the io pointer for a FILE.
void flush(png_structp) {}

// `rows` must hold width * height * depth / 8 bytes without row padding, and 16-bit samples must
// already be big-endian.
Result<std::string> grey_png(const std::uint8_t* rows, std::uint32_t width, std::uint32_t height, int depth) {
  if (width == 0 || height == 0) return fail("image PNG vide");
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return fail("encodeur PNG indisponible");
  png_infop info = png_create_info_struct(png);
  // libpng reports an error in any later call by jumping back to this setjmp, which then returns
  // non-zero, so this one branch frees both structures for all of them.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return fail("encodage PNG impossible");
  }
  png_set_write_fn(png, &out, append, flush);
  png_set_IHDR(png, info, width, height, depth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Bytes per row: a width of 3 at depth 16 gives 6. The 64-bit type keeps r * stride from
  // wrapping on large grids.
  const std::uint64_t stride = std::uint64_t{width} * static_cast<std::uint64_t>(depth / 8);
  for (std::uint32_t r = 0; r < height; ++r) png_write_row(png, const_cast<png_bytep>(rows + r * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void jpeg_sink(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

Result<std::string> encode_grey16_png(std::span<const std::uint16_t> samples, std::uint32_t width,
                                      std::uint32_t height) {
  // Surplus samples are ignored. A zero width or height passes this test and is refused in
  // grey_png.
  if (samples.size() < std::uint64_t{width} * height) return fail("image PNG incomplète");
  std::vector<std::uint8_t> bytes(std::uint64_t{width} * height * 2);
  for (std::size_t i = 0; i < bytes.size() / 2; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(samples[i] >> 8);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(samples[i] & 0xffu);
  }
  return grey_png(bytes.data(), width, height, 16);
}

Result<std::string> encode_grey8_png(std::span<const std::uint8_t> samples, std::uint32_t width, std::uint32_t height) {
  if (samples.size() < std::uint64_t{width} * height) return fail("image PNG incomplète");
  return grey_png(samples.data(), width, height, 8);
}

Result<std::string> encode_jpeg_whole(const fetch::OrthoImage& image) {
  // 65535 is the largest side that JPEG's 16-bit size fields can hold.
  if (image.width == 0 || image.height == 0 || image.rgb.size() < std::uint64_t{image.width} * image.height * 3 ||
      image.width > 65535 || image.height > 65535) {
    return fail("encodage JPEG impossible : image vide ou trop grande");
  }
  std::string out;
  const int ok = stbi_write_jpg_to_func(jpeg_sink, &out, static_cast<int>(image.width), static_cast<int>(image.height),
                                        3, image.rgb.data(), 85);
  if (ok == 0) return fail("encodage JPEG impossible");
  return out;
}

Result<std::string> encode_jpeg(const fetch::OrthoImage& image, std::uint32_t max_side) {
  // A max_side of 0 counts as 1, which avoids a division by zero. For 4000 x 3000 and max_side
  // 1000, f is 4 and the result 1000 x 750; a smaller image gets f = 1 and is never enlarged.
  const double f = std::max(1.0, static_cast<double>(std::max(image.width, image.height)) /
                                     static_cast<double>(std::max<std::uint32_t>(max_side, 1)));
  if (!(f > 1.0)) return encode_jpeg_whole(image);
  fetch::OrthoImage small;
  // A very thin image keeps one pixel: 5000 x 2 with f = 5 would otherwise have height floor(0.4)
  // = 0.
  small.width = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::floor(image.width / f)));
  small.height = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::floor(image.height / f)));
  small.rgb.resize(std::uint64_t{small.width} * small.height * 3);
  // The zero strides mean tightly packed rows, and the linear colour space averages the bytes as
  // stored, without gamma conversion.
  const int ok = stbir_resize_uint8_generic(
      image.rgb.data(), static_cast<int>(image.width), static_cast<int>(image.height), 0, small.rgb.data(),
      static_cast<int>(small.width), static_cast<int>(small.height), 0, 3, STBIR_ALPHA_CHANNEL_NONE, 0,
      STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
  if (ok == 0) return fail("mise à l'échelle de l'orthophoto impossible");
  return encode_jpeg_whole(small);
}

}  // namespace lindoveau::build
