#pragma once
// PNG files of frames: encoding, decoding (for tests and tools), and the
// request queue a game fills to have the primary window's frame saved after
// it is drawn.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gfx/image.hpp"

namespace engine {

std::expected<std::string, std::string> encode_png(const RgbaImage& image);
// Writes through a temporary file, so a crash never leaves half a PNG.
std::expected<void, std::string> write_png(const std::filesystem::path& path, const RgbaImage& image);
std::expected<RgbaImage, std::string> read_png(const std::filesystem::path& path);

struct ScreenshotResult {
  std::filesystem::path path;
  std::expected<void, std::string> outcome;
};

// Resource: paths to save the next drawn frame to; each request is
// answered once in `results` (kept until the caller clears them).
struct Screenshots {
  std::vector<std::filesystem::path> pending;
  std::vector<ScreenshotResult> results;

  void save_to_disk(std::filesystem::path path) { pending.push_back(std::move(path)); }
};

}  // namespace engine
