// Finding the asset folder at run time: candidate folders tried in a fixed
// order, the first one that passes the caller's test winning.
#pragma once

#include <filesystem>
#include <functional>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvane::files {

// The candidates, in order: the folder named by QUORVANE_ASSETS (when set,
// its value taken unchanged), "assets" beside the running executable (when
// its path is known and has a parent), "assets" in the working folder, and
// the package's own "assets" folder fixed at build time (when the build
// names one).
std::vector<std::filesystem::path> asset_candidates();

// The candidates of the graphics asset folder, in order: QUORVANE_ASSETS
// (when set), "assets" beside the executable, the build tree's "assets" one
// folder above the executable's (build/assets, where the build makes the
// textures for build/quorvane/quorvane), the source tree's "assets" reached
// from the executable two folders up, the package's "assets" fixed at build
// time (when the build names one), and "assets" in the working folder.
std::vector<std::filesystem::path> texture_candidates();
// The same list for a given executable path (none when unknown) and value
// of QUORVANE_ASSETS (null when unset).
std::vector<std::filesystem::path> texture_candidates_for(const std::optional<std::filesystem::path>& exe,
                                                          const char* env);

// True when the path names an existing directory, links followed; a path
// whose metadata cannot be read is no folder.
bool is_folder(const std::filesystem::path& path);

// The audio test: the candidate itself when it holds a folder "audio" or,
// failing that, a folder "voices".
std::optional<std::filesystem::path> has_audio_or_voices(const std::filesystem::path& candidate);

// The first result of `test` over `candidates`, in order.
std::optional<std::filesystem::path> first_passing(
    const std::vector<std::filesystem::path>& candidates,
    const std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>& test);

// The fonts folder: the first candidate/"fonts" that is a folder.
std::optional<std::filesystem::path> find_fonts_folder(const std::vector<std::filesystem::path>& candidates);

// The Debian font that stands in for a theme font missing from the asset
// folder ("Outfit-Regular.ttf", "Outfit-Bold.ttf", "BigShoulders-Bold.ttf"):
// DejaVu Sans, DejaVu Sans Bold and DejaVu Sans Condensed Bold, installed by
// scripts/install-deps (fonts-dejavu-core, fonts-dejavu-extra); the italic
// and fixed-width faces ("DejaVuSans-Oblique.ttf", "DejaVuSansMono.ttf")
// are those DejaVu files themselves. None for another name.
std::optional<std::filesystem::path> debian_theme_font(std::string_view file_name);

// A theme font's bytes and where they came from.
struct ThemeFont {
  std::vector<std::uint8_t> bytes;
  std::filesystem::path path;
  bool from_assets = false;
};
// Reads the theme font `file_name` from the fonts folder of the asset
// folder (the first candidate holding a "fonts" folder) when it is there
// and reads as a font, else its Debian stand-in; none when neither does, and
// the GUI toolkit's own font stays. Never fails otherwise.
std::optional<ThemeFont> load_theme_font(std::string_view file_name,
                                         const std::vector<std::filesystem::path>& candidates);

// The audio asset folder, resolved on the first call (once per process,
// concurrent first callers waiting for the one resolution) and fixed after.
const std::optional<std::filesystem::path>& audio_asset_root();

}  // namespace quorvane::files
