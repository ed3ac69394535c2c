/*
 * Finds course folders on disk and turns package data into the names, labels, lengths and pictures
 * shown for a course. A listing walks the roots in the given order: a root holding a package file
 * is itself one course, any other root is searched one level down, and packages that load become
 * entries whose repeated names then get a folder suffix. A preview is decoded, converted to RGBA
 * and then shrunk. Failures appear as missing entries or empty results rather than as errors. No
 * state is kept between calls, so a new listing reads the disk again.
 */
#include "quorvane/course/summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <system_error>

#include "common/format.hpp"
#include "common/unicode_case.hpp"
#include "common/utf8.hpp"
#include "vask/files.hpp"

namespace quorvane::inline course {
namespace fs = std::filesystem;

namespace {

// The last component of a folder path, ignoring a trailing separator.
std::string folder_name(const fs::path& folder) {
  // A path written "a/b/" has an empty last component, so its parent path "a/b" supplies "b". The
  // path "/" still gives an empty string, which the caller has to allow for.
  fs::path name = folder.filename();
  if (name.empty()) name = folder.parent_path().filename();
  return name.string();
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

bool course_json_path(const fs::path& folder) {
  std::error_code ec;
  // The error_code overload does not throw, so a folder that cannot be examined counts as one
  // without a package.
  const fs::file_status status = fs::status(folder / vask::package_file_name, ec);
  return !ec && fs::exists(status);
}

std::vector<fs::path> list_subfolders(const fs::path& root) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  if (ec) return out;
  // Stepping with increment(ec) avoids the exception a range-for could throw; a failed step ends
  // the walk and keeps the folders found so far.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    // Kept apart from ec so that one unreadable entry is skipped without ending the walk.
    std::error_code type_ec;
    if (!it->is_directory(type_ec) || type_ec) continue;
    // Hidden folders are never courses: the generator stages a course there
    // until it is complete.
    if (it->path().filename().native().starts_with('.')) continue;
    if (course_json_path(it->path())) out.push_back(it->path());
  }
  return out;
}

std::vector<CourseEntry> read_course_info(std::span<const fs::path> roots) {
  std::vector<CourseEntry> entries;
  for (const fs::path& root : roots) {
    if (course_json_path(root)) {
      if (auto package = vask::load_package(root)) entries.push_back({package->course.name, root});
      continue;
    }
    std::vector<fs::path> folders = list_subfolders(root);
    // Directory order is unspecified, so sorting keeps the listing the same from run to run.
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
      if (auto package = vask::load_package(folder)) {
        entries.push_back({package->course.name, folder});
      }
    }
  }
  // The same folder listed twice in a row is kept once.
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const CourseEntry& a, const CourseEntry& b) {
                              return a.folder == b.folder;
                            }),
                entries.end());
  std::map<std::string, std::size_t> counts;
  // Counting finishes before any entry is renamed, so the first holder of a repeated name gets a
  // suffix too: two courses "Links" in folders a and b become "Links (a)" and "Links (b)".
  for (const std::string& name : entry_names(entries)) ++counts[name];
  for (CourseEntry& entry : entries) {
    if (counts[entry.name] < 2) continue;
    const std::string folder = folder_name(entry.folder);
    // A folder name that is not valid UTF-8 stays out of the displayed text, and the entry keeps
    // its plain name.
    if (!folder.empty() && common::is_valid_utf8(folder)) {
      entry.name = common::format("{} ({})", entry.name, folder);
    }
  }
  return entries;
}

std::pair<std::uint32_t, std::uint32_t> preview_size(std::uint32_t width, std::uint32_t height,
                                                     std::uint32_t largest_width) {
  // Images are never enlarged, and the zero checks protect the divisions below.
  if (width <= largest_width || width == 0 || height == 0) return {width, height};
  const std::uint64_t target_height = std::uint64_t{largest_width} * height / width;
  // The target height is rounded down, so the height ratio can be the smaller one. For 1000 x 333
  // and a largest width of 480 the target height is 159, the scale 159/333, and the result 477 x
  // 159.
  const double scale = std::min(static_cast<double>(largest_width) / width,
                                static_cast<double>(target_height) / height);
  const auto w = static_cast<std::uint32_t>(std::max(1.0, std::round(width * scale)));
  const auto h = static_cast<std::uint32_t>(std::max(1.0, std::round(height * scale)));
  return {w, h};
}

std::optional<RgbaImage> read_preview(const fs::path& folder, std::uint32_t largest_width) {
  auto decoded = decode_image_file(folder / "preview.png");
  if (!decoded) return std::nullopt;
  RgbaImage image = to_rgba8(*decoded);
  const auto [w, h] = preview_size(image.width, image.height, largest_width);
  if (w != image.width || h != image.height) image = resize_triangle(image, w, h);
  return image;
}

std::string display_name(const vask::CourseInfo& info, bool public_names) {
  return public_names ? info.public_name : info.name;
}

std::string display_name(const vask::CourseInfo& info) {
  // Only the variable's presence counts: set to "0" or to nothing, it still selects public names.
  return display_name(info, std::getenv(public_names_switch) != nullptr);
}

std::optional<std::string> country_name(const vask::CourseInfo& info) {
  if (!info.country) return std::nullopt;
  static constexpr std::pair<std::string_view, std::string_view> table[] = {
      {"FR", "France"},         {"US", "États-Unis"},     {"CA", "Canada"},
      {"GB", "Royaume-Uni"},    {"UK", "Royaume-Uni"},    {"IE", "Irlande"},
      {"BE", "Belgique"},       {"NL", "Pays-Bas"},       {"DE", "Allemagne"},
      {"CH", "Suisse"},         {"ES", "Espagne"},        {"PT", "Portugal"},
      {"IT", "Italie"},         {"JP", "Japon"},          {"AT", "Autriche"},
      {"LU", "Luxembourg"},     {"DK", "Danemark"},       {"SE", "Suède"},
      {"NO", "Norvège"},        {"AU", "Australie"},      {"NZ", "Nouvelle-Zélande"},
      {"ZA", "Afrique du Sud"}, {"MA", "Maroc"},
  };
  const std::string code = ascii_upper(*info.country);
  for (const auto& [key, name] : table) {
    if (code == key) return std::string(name);
  }
  return code;
}

std::string tee_name_label(std::string_view name) {
  // The lower-cased copy serves only for matching; an unknown name is returned in its own case.
  const std::string lower = common::ascii_lower(name);
  if (lower == "back") return "Arrière";
  if (lower == "front" || lower == "forward") return "Avancé";
  if (lower == "middle") return "Milieu";
  if (lower == "championship") return "Championnat";
  return std::string(name);
}

std::vector<TeeChoice> tee_set_lengths(const vask::CoursePackage& package, std::uint64_t first,
                                       std::uint64_t end) {
  std::vector<TeeChoice> out;
  for (std::uint64_t i = first; i < end; ++i) {
    std::string label;
    if (!package.holes.empty() && !package.holes.front().tees.empty()) {
      const auto& tees = package.holes.front().tees;
      // The index is clamped to the last tee; the emptiness check above keeps size() - 1 from
      // wrapping around.
      label = tee_name_label(tees[std::min<std::uint64_t>(i, tees.size() - 1)].name);
    }
    double total = 0.0;
    for (const vask::Hole& hole : package.holes) {
      if (hole.tees.empty()) continue;
      // With index 2, a hole with three tees adds its third and a hole with one tee adds that one,
      // so uneven holes still give a full course length.
      total += hole.tees[std::min<std::uint64_t>(i, hole.tees.size() - 1)].length_m;
    }
    out.push_back({std::move(label), total});
  }
  return out;
}

}  // namespace quorvane::course
