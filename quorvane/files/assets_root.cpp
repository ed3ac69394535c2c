/*
 * Builds ordered lists of possible asset folders and picks the first that passes a test. The list
 * builders check nothing on disk beyond reading the executable's link; the tests are run later by
 * first_passing, which find_fonts_folder and audio_asset_root share. Theme fonts add one more
 * step, a fixed system path tried when the asset folder gives no usable file.
 */
#include "quorvane/files/assets_root.hpp"

#include <cstdlib>
#include <system_error>

#include "engine/gfx/gui_fonts.hpp"

namespace quorvane::files {

namespace fs = std::filesystem;

std::vector<fs::path> asset_candidates() {
  std::vector<fs::path> out;
  if (const char* env = std::getenv("QUORVANE_ASSETS")) out.emplace_back(env);
  std::error_code ec;
  // The error_code overload does not throw: when the link cannot be read, this candidate is left
  // out and the others remain.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) out.push_back(exe.parent_path() / "assets");
  out.emplace_back("assets");
#ifdef QUORVANE_PACKAGE_ASSETS
  out.emplace_back(QUORVANE_PACKAGE_ASSETS);
#endif
  return out;
}

// Takes the executable path and the variable's value as arguments, so the order can be tested
// without touching the process's environment.
std::vector<fs::path> texture_candidates_for(const std::optional<fs::path>& exe, const char* env) {
  std::vector<fs::path> out;
  if (env) out.emplace_back(env);
  if (exe && exe->has_parent_path()) {
    const fs::path dir = exe->parent_path();
    out.push_back(dir / "assets");
    if (dir.has_parent_path()) {
      // A run from the build tree: the build makes its textures in
      // build/assets, one folder above the program's own.
      out.push_back(dir.parent_path() / "assets");
      // For /src/build/quorvane/quorvane the three folders are /src/build/quorvane/assets,
      // /src/build/assets and /src/assets, nearest first.
      if (dir.parent_path().has_parent_path()) out.push_back(dir.parent_path().parent_path() / "assets");
    }
  }
#ifdef QUORVANE_PACKAGE_ASSETS
  out.emplace_back(QUORVANE_PACKAGE_ASSETS);
#endif
  // The working folder comes last here, whereas asset_candidates puts it before the package's
  // folder.
  out.emplace_back("assets");
  return out;
}

std::vector<fs::path> texture_candidates() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return texture_candidates_for(ec ? std::nullopt : std::optional<fs::path>(exe), std::getenv("QUORVANE_ASSETS"));
}

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec) && !ec;
}

std::optional<fs::path> has_audio_or_voices(const fs::path& candidate) {
  if (is_folder(candidate / "audio") || is_folder(candidate / "voices")) return candidate;
  return std::nullopt;
}

std::optional<fs::path> first_passing(const std::vector<fs::path>& candidates,
                                      const std::function<std::optional<fs::path>(const fs::path&)>& test) {
  for (const fs::path& c : candidates) {
    // Returns what the test gives, which may differ from the candidate: find_fonts_folder gets the
    // "fonts" folder inside it.
    if (auto found = test(c)) return found;
  }
  return std::nullopt;
}

std::optional<fs::path> find_fonts_folder(const std::vector<fs::path>& candidates) {
  return first_passing(candidates, [](const fs::path& c) -> std::optional<fs::path> {
    if (is_folder(c / "fonts")) return c / "fonts";
    return std::nullopt;
  });
}

std::optional<fs::path> debian_theme_font(std::string_view file_name) {
  static constexpr std::string_view dejavu = "/usr/share/fonts/truetype/dejavu/";
  if (file_name == "Outfit-Regular.ttf") return fs::path(std::string(dejavu) + "DejaVuSans.ttf");
  if (file_name == "Outfit-Bold.ttf") return fs::path(std::string(dejavu) + "DejaVuSans-Bold.ttf");
  if (file_name == "BigShoulders-Bold.ttf") return fs::path(std::string(dejavu) + "DejaVuSansCondensed-Bold.ttf");
  // The italic and fixed-width faces are DejaVu's own.
  if (file_name == "DejaVuSans-Oblique.ttf" || file_name == "DejaVuSansMono.ttf")
    return fs::path(std::string(dejavu) + std::string(file_name));
  return std::nullopt;
}

std::optional<ThemeFont> load_theme_font(std::string_view file_name, const std::vector<fs::path>& candidates) {
  // Only the first "fonts" folder counts. A file missing from it leads to the Debian font, not to
  // the next candidate's folder.
  if (auto folder = find_fonts_folder(candidates)) {
    const fs::path path = *folder / fs::path(std::string(file_name));
    if (auto bytes = engine::read_font_file(path)) return ThemeFont{std::move(*bytes), path, true};
  }
  if (auto path = debian_theme_font(file_name)) {
    if (auto bytes = engine::read_font_file(*path)) return ThemeFont{std::move(*bytes), *path, false};
  }
  return std::nullopt;
}

const std::optional<fs::path>& audio_asset_root() {
  // Resolved once per process: folders created later are seen after a restart.
  static const std::optional<fs::path> root = first_passing(asset_candidates(), has_audio_or_voices);
  return root;
}

}  // namespace quorvane::files
