// Orthophoto decoding: PNG through the course image decoder, JPEG through
// the shared image decoder.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/image_decode.hpp"
#include "quorvane/scene/terrain_images.hpp"

namespace quorvane::scene::terrain {

namespace {

// Reads the whole file into memory first, as the decoder takes bytes. A file that cannot be opened
// and one that cannot be decoded both give none.
std::optional<course::RgbaImage> decode_jpeg(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  auto decoded = common::decode_image_bytes(bytes, 4, 32768);
  if (!decoded) return std::nullopt;
  course::RgbaImage image;
  image.width = decoded->width;
  image.height = decoded->height;
  image.pixels = std::move(decoded->pixels);
  return image;
}

}  // namespace

// The extension alone picks the decoder; the content is not examined for it. Names other than
// .jpg, .jpeg and .png give none without the file being opened.
std::optional<course::RgbaImage> decode_ortho(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // Lower-cased so that "A.JPG" is accepted. The unsigned char matters because tolower is
  // undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".jpg" || ext == ".jpeg") return decode_jpeg(file);
  if (ext != ".png") return std::nullopt;
  auto decoded = course::decode_image_file(file);
  if (!decoded) return std::nullopt;
  course::RgbaImage image = course::to_rgba8(*decoded);
  if (image.width == 0 || image.height == 0) return std::nullopt;
  return image;
}

}  // namespace quorvane::scene::terrain
