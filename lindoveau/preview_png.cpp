// PNG encoding of the preview picture through libpng, into memory.
#include <png.h>

#include <csetjmp>

#include "lindoveau/preview.hpp"

namespace lindoveau::preview {

namespace {

// libpng delivers the encoded bytes in several calls; the io pointer is the string handed to
// png_set_write_fn.
void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// Memory needs no flushing, but a null pointer in its place would make libpng fall back on its own
// flush, which expects a C file.
void flush(png_structp) {}

}  // namespace

Result<std::string> encode_png(const RgbImage& image) {
  // The product is taken in 64 bits so that it doesn't wrap at 32; a 2 by 2 image must hold 12
  // bytes.
  if (image.width == 0 || image.height == 0 || image.pixels.size() != std::uint64_t{image.width} * image.height * 3) {
    return fail("image PNG vide ou incohérente");
  }
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return fail("encodeur PNG indisponible");
  png_infop info = png_create_info_struct(png);
  // An error in a later libpng call on this structure jumps back here, and the branch then frees
  // both structures.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return fail("encodage PNG impossible");
  }
  png_set_write_fn(png, &out, append, flush);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::uint32_t r = 0; r < image.height; ++r) {
    png_write_row(png, const_cast<png_bytep>(image.pixels.data() + std::uint64_t{r} * image.width * 3));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace lindoveau::preview
