/*
 * Converts RGBA images to PNG bytes and PNG files back to RGBA images through libpng. write_png
 * encodes the whole image in memory before it touches the disk, so an image that fails to encode
 * creates no file. Failures come back as French messages in the std::expected. Inside libpng an
 * error is a longjmp to the setjmp point of the running function, where the libpng structs are
 * released.
 */
#include "engine/gfx/screenshot.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "common/atomic_file.hpp"

namespace engine {

std::expected<std::string, std::string> encode_png(const RgbaImage& image) {
  // The buffer must hold exactly four bytes per pixel, 24 for a 3 × 2 image, because the row loop
  // computes its addresses from width and height alone. The width is widened to size_t first so
  // the product is not cut to 32 bits.
  if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t(image.width) * image.height * 4)
    return std::unexpected(std::string("image vide : rien à enregistrer"));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::unexpected(std::string("encodeur PNG indisponible"));
  png_infop info = png_create_info_struct(png);
  std::string out;
  // setjmp returns zero when first called; a libpng error in any later call lands here again with
  // a non-zero value and takes the cleanup branch.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::unexpected(std::string("encodage PNG impossible"));
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  // A low zlib level favours speed over file size; the pixels are the same at any level.
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(image.pixels.data() + std::size_t(y) * image.width * 4));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::expected<void, std::string> write_png(const std::filesystem::path& path, const RgbaImage& image) {
  auto bytes = encode_png(image);
  if (!bytes) return std::unexpected(bytes.error());
  return common::write_file_atomic(path, *bytes);
}

std::expected<RgbaImage, std::string> read_png(const std::filesystem::path& path) {
  // The unique_ptr closes the file on every return path, the decoding error included.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return std::unexpected("impossible d'ouvrir « " + path.string() + " »");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::unexpected(std::string("décodeur PNG indisponible"));
  png_infop info = png_create_info_struct(png);
  RgbaImage img;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::unexpected("fichier PNG illisible : « " + path.string() + " »");
  }
  png_init_io(png, f.get());
  png_read_info(png, info);
  // Together these four transforms bring every PNG colour type to 8-bit RGBA: palettes, low-depth
  // greys and transparency chunks are expanded, 16-bit samples cut to 8, grey is spread to RGB,
  // and opaque alpha is added where there is none. The allocation of four bytes per pixel relies
  // on it.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Must follow the transforms and precede the row reads, since it settles the row layout they
  // produce.
  png_read_update_info(png, info);
  img.width = png_get_image_width(png, info);
  img.height = png_get_image_height(png, info);
  img.pixels.resize(std::size_t(img.width) * img.height * 4);
  std::vector<png_bytep> rows(img.height);
  // The rows point straight into img.pixels, so that vector must not be resized until the image is
  // read.
  for (std::uint32_t y = 0; y < img.height; ++y) rows[y] = img.pixels.data() + std::size_t(y) * img.width * 4;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return img;
}

}  // namespace engine
