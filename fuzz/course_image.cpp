// A course package's height and surface maps (PNG files) as the game
// decodes them when it loads a course, then converted as the course does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "quorvane/course/image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The decoder reads files: one per process in the temporary folder, which
  // scripts/ci-fuzz points into its build folder.
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("quorvane-fuzz-" + std::to_string(::getpid()) + ".png");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) return 0;
  if (const auto image = quorvane::course::decode_image_file(path)) {
    (void)quorvane::course::to_grey16(*image);
    (void)quorvane::course::to_rgba8(*image);
  }
  return 0;
}
