/*
 * Names a course folder and fills it with the files of a built course. The naming functions reduce
 * free text to a slug, and the time stamp is computed by integer arithmetic alone. The folder
 * writer checks the heights, then encodes and writes one file after another, returning at the
 * first error. The extension layer it builds midway feeds the preview, the validation and the
 * final save. Validation problems do not stop it: they go into the package's warnings, which is
 * why the package is passed as modifiable and saved at the very end.
 */
#include "lindoveau/build_folder.hpp"

#include <chrono>
#include <cmath>
#include <system_error>

#include "common/atomic_file.hpp"
#include "common/format.hpp"
#include "common/os_error.hpp"
#include "lindoveau/build_folder_codecs.hpp"
#include "lindoveau/build_helpers.hpp"
#include "lindoveau/extras.hpp"
#include "lindoveau/glb.hpp"
#include "lindoveau/preview.hpp"
#include "lindoveau/text.hpp"
#include "vask/files.hpp"
#include "vask/terrain.hpp"
#include "vask/validate.hpp"

namespace lindoveau::build {

namespace {

constexpr std::string_view odbl_url = "https://opendatacommons.org/licenses/odbl/1-0/";

// Compares plain ranges, so the answer does not depend on the locale, and the bytes of a non-ASCII
// UTF-8 character count as separators.
bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

Error io_error(const std::filesystem::path& path, const std::error_code& ec) {
  return Error(common::format("E/S : {} ({})", common::os_error_text(ec), path.string()));
}

// The whole file at once, through a temporary file renamed over the target.
Result<void> write_whole(const std::filesystem::path& path, std::string_view bytes) {
  auto written = common::write_file_atomic(path, bytes);
  if (!written) return fail("E/S : " + written.error());
  return {};
}

Error package_error(const vask::PackageError& e) { return Error(e.message()); }

}  // namespace

// Gives an empty text when no ASCII letter or digit is left; course_folder_name relies on that to
// reject a name.
std::string course_slug(std::string_view text) {
  const std::string folded = text::fold_lower(text);
  std::string out;
  for (const char c : folded) {
    if (ascii_alnum(c)) {
      out.push_back(c);
    } else if (!out.empty() && out.back() != '-') {
      // Written only after a kept character, so a run of separators gives one "-" and none comes
      // first: "golf (9)" becomes "golf-9-" here, and the loop below takes off the last "-".
      out.push_back('-');
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  if (out.size() > 80) out.resize(80);
  return out;
}

std::string utc_timestamp_at(std::int64_t seconds_since_epoch) {
  // Clamping keeps every later division on non-negative numbers, where truncation and rounding
  // down agree.
  const std::int64_t secs = std::max<std::int64_t>(seconds_since_epoch, 0);
  const std::int64_t days = secs / 86400;
  const std::int64_t sod = secs % 86400;
  // Days to civil date, proleptic Gregorian calendar.
  const std::int64_t z = days + 719468;
  // An era is 400 years, 146097 days, and years start on 1 March here, so that a leap day is the
  // last day of its year. Day 0 gives z = 719468, era 4 and doe 135080.
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters only on the final day of
  // an era: for 2000-02-29, doe is 146096 and yoe must be 399; without it the result would be 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t year = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March (0) to February (11), and five of them in a row from March make
  // 153 days. For 2000-02-29, doy 365 gives mp 11, day 29 and month 2.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the year that began the March before: 1999 becomes 2000 in that
  // example.
  if (month <= 2) ++year;
  return common::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, sod / 3600, (sod / 60) % 60,
                        sod % 60);
}

std::string utc_timestamp() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return utc_timestamp_at(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

std::string course_folder_name(const std::optional<std::string>& golf_name, const osm::Tags& golf_tags,
                               const osm::OsmRef& ref, const std::optional<std::string>& course_name) {
  std::optional<std::string> base;
  // The slug is tested, not the name: a name that is present but slugs to nothing falls through to
  // the tags, tried in the order listed.
  if (golf_name && !course_slug(*golf_name).empty()) base = *golf_name;
  for (const char* key : {"name:en", "int_name", "name:fr", "name:de"}) {
    if (base) break;
    const auto it = golf_tags.find(key);
    if (it != golf_tags.end() && !course_slug(it->second).empty()) base = it->second;
  }
  if (!base) base = osm::ref_text(ref);
  // Joined before slugging, so a course name that slugs to nothing leaves no dash behind: "lac"
  // and "?" give "lac", "lac" and "nord" give "lac-nord".
  const std::string text = course_name ? common::format("{}-{}", *base, *course_name) : *base;
  return course_slug(text);
}

std::string write_attribution(const vask::CoursePackage& package, std::span<const std::string> notes) {
  std::string out = "# Attribution et licences\n\n";
  out += common::format("Ce paquet de parcours ({}) a été généré automatiquement par lindoveau {}.\n\n",
                        package.course.public_name, package.generator.version);
  out += "## Licence des données\n\n";
  out +=
      "Les géométries du parcours dérivent d'OpenStreetMap : le paquet est une base de données dérivée placée "
      "sous **Open Database License (ODbL) 1.0**. Toute redistribution doit conserver cette licence et "
      "l'attribution ci-dessous. ";
  out += odbl_url;
  out += "\n\n## Sources\n\n";
  for (const auto& s : package.sources) {
    out += common::format("- **{}** ({}) — {} — {} — {}\n", s.name, s.provider, s.license, s.attribution, s.url);
  }
  // Without notes the heading is left out too.
  if (!notes.empty()) {
    out += "\n## Remarques sur les données\n\n";
    for (const auto& note : notes) out += common::format("- {}\n", note);
  }
  out += "\n## Avertissement\n\n";
  out += package.legal.notice;
  out += "\n";
  return out;
}

void log_validation(std::vector<std::string>& warnings, std::span<const std::string> problems) {
  add_validation_warnings(warnings, problems);
}

// The file paths in the package are taken relative to `dir`. Surface and relief must have the same
// width and height, since both images are encoded with the relief's. Files written before a
// failure stay in place.
Result<FolderResult> write_course_folder(const std::filesystem::path& dir, vask::CoursePackage& package,
                                         const FolderContent& content, Clock::time_point start) {
  const auto& relief = content.relief;
  const std::uint64_t cells = relief.spec.width * relief.spec.height;
  const auto w = static_cast<std::uint32_t>(relief.spec.width);
  const auto h = static_cast<std::uint32_t>(relief.spec.height);
  // The height image and the mesh are made of the relief: a height that is
  // not a number would be written as a wrong height, so none is written.
  for (std::size_t i = 0; i < relief.values.size(); ++i) {
    // Values run row by row: with w = 5, index 7 is reported as column 2, row 1, both counted from
    // 0.
    if (!std::isfinite(relief.values[i])) {
      return fail(common::format("valeur non finie pour `{}` en colonne {}, rangée {} : rien n'a été écrit",
                                 package.terrain.heightmap, i % w, i / w));
    }
  }

  std::error_code ec;
  // Creates `dir` as well if needed; folders that already exist are no error, so a build can write
  // over an earlier one.
  std::filesystem::create_directories(dir / "terrain", ec);
  if (ec) return std::unexpected(io_error(dir / "terrain", ec));

  // 1. Heights, 16-bit grey.
  std::vector<std::uint16_t> samples;
  samples.reserve(relief.values.size());
  // Samples are computed from package.terrain, so its values must be final before the call: the
  // same package is saved in step 10.
  for (const float z : relief.values) samples.push_back(vask::height_sample(package.terrain, static_cast<double>(z)));
  // The encoder is told w x h pixels, so a relief holding fewer values has to stop here.
  if (samples.size() < cells) return fail("heightmap invalide");
  auto png = encode_grey16_png(samples, w, h);
  if (!png) return std::unexpected(png.error());
  if (auto r = write_whole(dir / package.terrain.heightmap, *png); !r) return std::unexpected(r.error());

  // 2. Surfaces, 8-bit grey.
  if (content.surface.values.size() < cells) return fail("carte des surfaces invalide");
  png = encode_grey8_png(content.surface.values, w, h);
  if (!png) return std::unexpected(png.error());
  if (auto r = write_whole(dir / package.terrain.surface_map, *png); !r) return std::unexpected(r.error());

  // 3. Orthophoto.
  if (content.ortho && package.terrain.ortho) {
    auto jpeg = encode_jpeg_whole(content.ortho->image);
    if (!jpeg) return std::unexpected(jpeg.error());
    if (auto r = write_whole(dir / *package.terrain.ortho, *jpeg); !r) return std::unexpected(r.error());
  }

  // 4. Trees.
  FolderResult result;
  const vask::VegetationFile vegetation{std::string(vask::vegetation_format),
                                        std::string(vask::vegetation_format_version), content.trees};
  // Written even when there are no trees.
  if (auto r = vask::save_vegetation(dir / package.vegetation.value_or("vegetation.json"), vegetation); !r) {
    return std::unexpected(package_error(r.error()));
  }
  result.tree_count = vegetation.instances.size();

  // 5. Mesh.
  if (content.with_mesh && package.terrain.mesh) {
    std::optional<std::string> texture;
    // The texture is encoded separately from the file of step 3 and depends only on the image
    // being there; without one, the mesh gets an empty texture.
    if (content.ortho) {
      auto jpeg = encode_jpeg(content.ortho->image, 4096);
      if (!jpeg) return std::unexpected(jpeg.error());
      texture = std::move(*jpeg);
    }
    auto mesh = glb::write_glb(relief, content.lowest_height, texture, content.max_mesh_side);
    if (!mesh) return std::unexpected(mesh.error());
    if (auto r = write_whole(dir / *package.terrain.mesh, mesh->bytes); !r) return std::unexpected(r.error());
    log_step(start, common::format("maillage : {} sommets, {} triangles", mesh->vertices, mesh->triangles));
  }

  // 6. Extension layer.
  result.extensions = extras::build_extensions(content.holes, content.hazards, content.surface, relief,
                                               package.conditions.stimp, package.conditions.altitude_m);

  // 7. Preview.
  std::vector<preview::HoleMarks> marks;
  for (const auto& hole : content.holes) {
    preview::HoleMarks m{hole.path, {}, {}, hole.number};
    for (const auto& t : hole.tees) m.tees.push_back(t.pos);
    for (const auto& p : hole.pins) m.pins.push_back(p.pos);
    marks.push_back(std::move(m));
  }
  preview::ExtensionPoints points;
  for (const auto& he : result.extensions.holes) {
    for (const auto& p : {he.green_front, he.green_back}) {
      if (p) points.green_points.push_back({p->x, p->y});
    }
    for (const auto& l : he.layups) points.layups.push_back({l.x, l.y});
  }
  for (const auto& d : content.drop_zones) {
    if (d) points.drop_zones.push_back(*d);
  }
  const preview::Boundary boundary{content.bounds.polygon, content.bounds.exclusions};
  // ortho_view points into ortho_rgb, so both are declared outside the block and have to live
  // until the preview is rendered.
  std::optional<preview::RgbImage> ortho_rgb;
  std::optional<preview::Orthophoto> ortho_view;
  if (content.ortho) {
    ortho_rgb = preview::RgbImage{content.ortho->image.width, content.ortho->image.height, content.ortho->image.rgb};
    ortho_view = preview::Orthophoto{&*ortho_rgb, content.ortho->spec};
  }
  const auto picture = preview::render_preview(content.surface, ortho_view ? &*ortho_view : nullptr, marks,
                                               content.trees, boundary, points);
  auto preview_png = preview::encode_png(picture);
  if (!preview_png) return std::unexpected(preview_png.error());
  if (auto r = write_whole(dir / "preview.png", *preview_png); !r) return std::unexpected(r.error());

  // 8. Attribution.
  if (auto r = write_whole(dir / "ATTRIBUTION.md", write_attribution(package, content.notes)); !r) {
    return std::unexpected(r.error());
  }

  // 9. Validation.
  result.problems = vask::validate_package(package, dir);
  const auto more = vask::validate_extensions(package, result.extensions);
  result.problems.insert(result.problems.end(), more.begin(), more.end());
  // Has to come before the save, or course.json would lack these warnings.
  log_validation(package.quality.warnings, result.problems);

  // 10. course.json, last.
  if (auto r = vask::save_package(dir, package, result.extensions); !r)
    return std::unexpected(package_error(r.error()));
  return result;
}

}  // namespace lindoveau::build
