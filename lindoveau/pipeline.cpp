/*
 * Turns a golf target into a finished course folder. build_course runs the whole chain: it
 * resolves the golf, reads its map data, picks or reconstructs a course, finds a relief source
 * that covers it, infers the holes, shapes the terrain, adds trees, orthophoto and bounds, then
 * writes the package. The relief grid is the shared state: its spec sets the raster of surfaces
 * and the corner of the orthophoto, and its heights change step by step, so the order of the calls
 * matters. Most of the other functions are small decisions taken along the way, such as rank
 * parsing, grid sizing and option checks.
 */
#include "lindoveau/pipeline.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/format.hpp"
#include "common/rounding.hpp"
#include "common/saturating_cast.hpp"
#include "lindoveau/assemble.hpp"
#include "lindoveau/bounds.hpp"
#include "lindoveau/build_folder.hpp"
#include "lindoveau/build_staging.hpp"
#include "lindoveau/extras_drop_zones.hpp"
#include "lindoveau/features.hpp"
#include "lindoveau/clubs.hpp"
#include "lindoveau/golf.hpp"
#include "lindoveau/golf_reading.hpp"
#include "lindoveau/infer.hpp"
#include "lindoveau/invariant.hpp"
#include "lindoveau/progress.hpp"
#include "lindoveau/raster.hpp"
#include "lindoveau/routing.hpp"
#include "lindoveau/shaping.hpp"
#include "lindoveau/sources.hpp"
#include "lindoveau/text.hpp"
#include "lindoveau/tree_placement.hpp"
#include "vask/geom.hpp"

namespace lindoveau::build {

namespace {

using features::Features;
using features::OsmHole;
using fetch::Provider;
using vask::Point2;

std::string join(std::span<const std::string> items, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += sep;
    out += items[i];
  }
  return out;
}

std::optional<std::string> element_name(const osm::OsmDoc& doc, const osm::OsmRef& ref) {
  const osm::Tags* tags = nullptr;
  // An id is unique only within its kind, so each kind looks in its own table; node 5 and way 5
  // are different elements.
  switch (ref.kind) {
    case osm::OsmKind::Node:
      if (const auto it = doc.node_tags.find(ref.id); it != doc.node_tags.end()) tags = &it->second;
      break;
    case osm::OsmKind::Way:
      if (const auto it = doc.ways.find(ref.id); it != doc.ways.end()) tags = &it->second.tags;
      break;
    case osm::OsmKind::Relation:
      if (const auto it = doc.relations.find(ref.id); it != doc.relations.end()) tags = &it->second.tags;
      break;
  }
  // An unknown element and an element without a name tag give the same result, which lets
  // build_course go on to the club's name.
  if (tags == nullptr) return std::nullopt;
  const auto it = tags->find("name");
  if (it == tags->end()) return std::nullopt;
  return it->second;
}

// The holes and name of the one course to build, together with the labels of every course that
// could have been chosen. areas stays empty for a reconstructed course.
struct ChosenCourse {
  std::vector<OsmHole> holes;
  std::optional<std::string> name;
  std::vector<osm::OsmRef> areas;   // the golf areas bounding the play (none: the golf's)
  std::vector<std::string> labels;  // held at the end of the choice
};

// The accepted source with its grid; the notes that came with the grid end up in the package.
struct Relief {
  Provider provider = Provider::Copernicus;
  raster::FloatGrid grid;
  std::vector<std::string> notes;
};

// Tries the providers in the order given and returns the first grid with few enough gaps. Each
// refusal is kept as a line of text, shown as a progress line when a later source succeeds, or
// inside the error when none does.
Result<Relief> choose_relief(const http::HttpClient& client, const BuildOptions& options,
                             std::span<const Provider> providers, const features::LocalFrame& frame,
                             const Extent& extent, const fetch::Endpoints& endpoints, Clock::time_point start) {
  std::vector<std::string> discarded;
  for (const Provider provider : providers) {
    // The grid is laid out anew for each provider, because without a requested cell size the step
    // depends on the source: the same extent has four times as many cells at 0.5 m as at 1 m.
    const double cell = options.cell_size.value_or(default_cell_size(provider));
    const raster::GridSpec spec = extent_grid(extent, cell);
    log_step(start, common::format("grille {}×{} au pas de {} m ({:.0}×{:.0} m)", spec.width, spec.height, cell,
                                   static_cast<double>(spec.width) * cell, static_cast<double>(spec.height) * cell));
    const std::string_view name = fetch::provider_name(provider);
    log_step(start, common::format("relief lidar ({})…", name));
    auto relief = fetch::terrain_source(client, provider, frame, spec, endpoints);
    if (!relief) {
      discarded.push_back(common::format("{} : {}", name, relief.error().full_text()));
      continue;
    }
    const std::uint64_t missing = missing_cells(relief->grid);
    const double cells = static_cast<double>(spec.width * spec.height);
    // A download that succeeds can still be refused here, when too much of the extent has no
    // height.
    if (relief_accepted(missing, spec)) {
      if (!discarded.empty()) {
        progress::write_line(common::format("    sources écartées : {}", join(discarded, " ; ")));
      }
      return Relief{provider, std::move(relief->grid), std::move(relief->notes)};
    }
    discarded.push_back(common::format("{} : relief absent sur {:.0} % de l'emprise", name,
                                       static_cast<double>(missing) * 100.0 / cells));
  }
  return fail(common::format("aucune source de relief ne couvre ce golf : {}", join(discarded, " ; ")));
}

// The course asked for (by name, or the first by default) when a failed
// download left it cut: the player learns that its map data is missing, not
// that it does not exist, and that trying again may bring it. Without it a
// name would not be found and the default would rebuild holes from a part
// of the map.
std::optional<Error> undownloaded_course(const BuildOptions& options, const WholeGolf& whole) {
  // A failed download matters only if it cut a course, and reconstruction does not choose from
  // these courses at all.
  if (options.reconstruct_holes || !whole.download_error || whole.cut.empty()) return std::nullopt;
  std::optional<std::size_t> index;
  // Without a requested course, the cut one is reported only if no whole course is left to serve
  // as the default. With a name, the whole courses are searched first. A rank never leads to a cut
  // course, since ranks count the whole ones.
  if (!options.course) {
    if (whole.reading.courses.empty()) index = 0;
  } else if (!parse_rank(*options.course) && !pick_osm_course(whole.reading.courses, options.course)) {
    index = pick_osm_course(whole.cut, options.course);
  }
  if (!index) return std::nullopt;
  Error told(common::format("Les données cartographiques du parcours « {} » n'ont pas pu être téléchargées ; "
                            "un nouvel essai peut réussir",
                            courses::course_display_name(whole.cut[*index])),
             *whole.download_error);
  // The player reads the same sentence as the log; the download error stays attached as the cause.
  told.player = told.message;
  return told;
}

Result<ChosenCourse> choose_course(const BuildOptions& options, const Features& features,
                                   const features::AreaFeature& golf, const osm::OsmRef& ref,
                                   std::span<const courses::OsmCourse> osm_courses, Clock::time_point start) {
  // Two ways lead to a course. With reconstruction asked for, or no course in the map data, holes
  // are rebuilt by routing and a requested course must be a rank. Otherwise the text goes to
  // pick_osm_course, which also accepts names. In both cases a request that matches nothing is an
  // error that lists the labels, never a silent default.
  ChosenCourse chosen;
  chosen.labels = courses::course_labels(osm_courses);
  if (options.reconstruct_holes || osm_courses.empty()) {
    const routing::RoutingParams params{5.0, 1.0, 15.0, 700.0, 4.0, 18, 2.0};
    auto rebuilt = routing::route_holes(features, &golf, params);
    if (rebuilt.empty()) {
      return fail(common::format("ni lignes de trou ni couples départ/green exploitables dans OSM pour {}",
                                 osm::ref_text(ref)));
    }
    // Replaces the labels of the mapped courses. This has to come before the holes are moved out
    // below, because each label counts the holes of its course.
    chosen.labels = reconstructed_labels(rebuilt);
    std::size_t rank = 1;
    if (options.course) {
      const auto k = parse_rank(*options.course);
      // Ranks start at 1, so 0 is refused along with anything above the number of courses; the
      // subtraction below therefore cannot wrap.
      if (!k || *k == 0 || *k > rebuilt.size()) {
        return fail(common::format("parcours reconstitué « {} » introuvable (rang 1 à {}) ; {}", *options.course,
                                   rebuilt.size(), join(chosen.labels, ", ")));
      }
      rank = static_cast<std::size_t>(*k);
    }
    chosen.holes = std::move(rebuilt[rank - 1]);
    log_step(start, common::format("trous reconstitués : {} parcours ; n° {} retenu, {} trous", rebuilt.size(), rank,
                                   chosen.holes.size()));
    // A single reconstructed course gets no name, since there is nothing to tell it apart from.
    if (rebuilt.size() > 1) chosen.name = common::format("parcours reconstitué {}", rank);
    return chosen;
  }
  const auto index = pick_osm_course(osm_courses, options.course);
  if (!index) {
    return fail(common::format("parcours « {} » introuvable ; disponibles : {}", options.course.value_or(""),
                               join(chosen.labels, ", ")));
  }
  const auto& course = osm_courses[*index];
  log_step(start,
           common::format("parcours « {} » : {} trous", courses::course_display_name(course), course.holes.size()));
  chosen.holes = course.holes;
  chosen.name = course.name;
  chosen.areas = course.areas;
  return chosen;
}

// The outline bounding the play of a course held by `refs` (none: the golf).
features::AreaFeature play_area_of(const features::AreaFeature& golf, std::span<const features::AreaFeature> areas,
                                   std::span<const osm::OsmRef> refs) {
  // Matches each reference against the known areas and joins the outlines found. A reference with
  // no matching area is passed over, and if none matches the golf's own outline is used.
  std::vector<features::AreaFeature> held;
  for (const osm::OsmRef& ref : refs) {
    // The golf is added directly and the scan skipped, since it is itself one of the areas that
    // build_course passes and would otherwise be held twice.
    if (ref == golf.element) {
      held.push_back(golf);
      continue;
    }
    for (const auto& area : areas) {
      if (area.element == ref) held.push_back(area);
    }
  }
  if (held.empty()) return golf;
  return bounds::joined_outline(held);
}

// The hole lines of the golf that the chosen course does not hold.
std::vector<features::Polyline> other_course_lines(const Features& features, std::span<const OsmHole> chosen) {
  std::vector<features::Polyline> out;
  // Holes are compared by their OSM element and not by their points, so a line is left out only if
  // the chosen course holds that very element.
  for (const auto& hole : features.holes) {
    const bool mine = std::any_of(chosen.begin(), chosen.end(), [&](const OsmHole& h) { return h.element == hole.element; });
    if (!mine) out.push_back(hole.points);
  }
  return out;
}

}  // namespace

// Counts NaN and infinite heights alike. It must run before the gaps are filled, or there would be
// nothing left to count.
std::uint64_t missing_cells(const raster::FloatGrid& grid) {
  std::uint64_t missing = 0;
  for (const float v : grid.values) missing += std::isfinite(v) ? 0 : 1;
  return missing;
}

bool relief_accepted(std::uint64_t missing, const raster::GridSpec& spec) {
  // Up to 40 % of gaps is accepted, the limit included: on 1000 cells, 400 missing pass and 401 do
  // not.
  return static_cast<double>(missing) <= 0.4 * static_cast<double>(spec.width * spec.height);
}

// Used only when the options give no cell size, in metres per cell.
double default_cell_size(Provider provider) {
  switch (provider) {
    case Provider::Ign:
    case Provider::Ahn:
    case Provider::Swisstopo:
      return 0.5;
    default:
      return 1.0;
  }
}

// Snaps the left and top edges outward to multiples of the cell, then counts whole cells to the
// far edges, so the grid covers the extent. For x from 3.2 to 10.1 at 0.5, min_x becomes 3.0 and
// the width is 14.2 rounded up to 15, which reaches 10.5.
raster::GridSpec extent_grid(const Extent& extent, double cell) {
  raster::GridSpec spec;
  spec.cell_size = cell;
  spec.min_x = std::floor(extent.min_x / cell) * cell;
  spec.max_y = std::ceil(extent.max_y / cell) * cell;
  // At least one cell, even if the extent has no width.
  spec.width =
      std::max<std::uint64_t>(1, common::saturating_cast<std::uint64_t>(std::ceil((extent.max_x - spec.min_x) / cell)));
  spec.height =
      std::max<std::uint64_t>(1, common::saturating_cast<std::uint64_t>(std::ceil((spec.max_y - extent.min_y) / cell)));
  return spec;
}

// Collects the hole lines and the outline of the green that each line ends at, then widens their
// box by the margin. Without the greens, one reaching beyond the end of its line could be cut by
// the edge of the relief.
Extent course_extent(std::span<const OsmHole> holes, const Features& features, double margin) {
  std::vector<Point2> points;
  for (const auto& hole : holes) points.insert(points.end(), hole.points.begin(), hole.points.end());
  for (const auto& hole : holes) {
    LINDOVEAU_ENSURE(!hole.points.empty(), "une ligne de trou a au moins un point");
    const Point2 end = hole.points.back();
    const features::AreaFeature* best = nullptr;
    double best_d = std::numeric_limits<double>::infinity();
    bool best_inside = false;
    for (const auto& green : features.greens) {
      LINDOVEAU_ENSURE(!green.outer.empty(), "une surface a au moins un anneau");
      const bool inside = features::point_in_rings(green, end);
      double d = 0.0;
      if (!inside) {
        // A green can have several outer rings; the nearest one counts.
        d = std::numeric_limits<double>::infinity();
        for (const auto& ring : green.outer) d = std::min(d, vask::geom::distance_to_ring(end, ring));
      }
      // Greens more than 45 away from the end of the line are ignored. Written as a negation, the
      // test also drops a NaN distance.
      if (!(d <= 45.0)) continue;
      // The nearest green wins. The second condition settles a tie at distance 0: a green that
      // holds the point replaces one whose edge merely touches it. Between equals the first stays.
      if (best == nullptr || d < best_d || (inside && !best_inside)) {
        best = &green;
        best_d = d;
        best_inside = inside;
      }
    }
    // A hole without a green nearby still counts through its line.
    if (best == nullptr) continue;
    const features::Ring2& largest = features::largest_ring(*best);
    points.insert(points.end(), largest.begin(), largest.end());
  }
  const auto extent = extent_of(points);
  LINDOVEAU_ENSURE(extent.has_value(), "l'emprise du parcours a au moins un point");
  return {extent->min_x - margin, extent->min_y - margin, extent->max_x + margin, extent->max_y + margin};
}

// Accepts decimal digits with at most one leading plus: +2 gives 2, while 2a, -1 and a text
// without digits give none. Zero parses, so the callers check the range themselves.
std::optional<std::uint64_t> parse_rank(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the value cannot wrap. After 1844674407370955161 a final 5
    // still fits, being the largest 64-bit value, and a final 6 is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::size_t> pick_osm_course(std::span<const courses::OsmCourse> list,
                                           const std::optional<std::string>& text) {
  if (list.empty()) return std::nullopt;
  if (!text) return 0;
  // A text that parses as a number is a rank and nothing else: if it is out of range, names are
  // not searched, even if a course is called by that number.
  if (const auto rank = parse_rank(*text)) {
    if (*rank >= 1 && *rank <= list.size()) return static_cast<std::size_t>(*rank - 1);
    return std::nullopt;
  }
  // A course's own name, else its club's; a name given whole (as the game's
  // course list passes it) before one that merely holds the text.
  const std::string piece = text::fold_lower(*text);
  std::vector<std::optional<std::string>> names;
  for (const auto& course : list) {
    const auto& n = course.name ? course.name : course.club;
    names.push_back(n ? std::optional(text::fold_lower(*n)) : std::nullopt);
  }
  // The whole list is searched for an exact name before any partial match. With courses Grand Sud
  // and Sud, the text sud picks the second, although the first contains it too.
  for (std::size_t i = 0; i < list.size(); ++i) {
    // A course with neither name nor club has no entry here and equals no text; it can be picked
    // by rank or as the default.
    if (names[i] == piece) return i;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (names[i] && names[i]->find(piece) != std::string::npos) return i;
  }
  return std::nullopt;
}

std::vector<std::string> reconstructed_labels(std::span<const std::vector<OsmHole>> list) {
  std::vector<std::string> labels;
  // Counts from 1 so that the number shown is the rank that choose_course accepts.
  for (std::size_t k = 1; k <= list.size(); ++k) {
    labels.push_back(common::format("{} : parcours reconstitué {} ({} trous)", k, k, list[k - 1].size()));
  }
  return labels;
}

// Whole number of image pixels along one side of a relief cell. A cell of 1 m at 0.3 m per pixel
// gives 3.33, rounded to 3, so the real pixel is 0.333 m. An image coarser than the relief still
// gets 1.
std::uint64_t ortho_scale(double cell, double m_per_px) {
  const double r = common::round_half_away(cell / m_per_px);
  return std::max<std::uint64_t>(1, common::saturating_cast<std::uint64_t>(r));
}

// A text means that no image request is made for this provider, and the text joins the package
// notes. None means that build_course asks for an orthophoto.
std::optional<std::string> missing_ortho_notice(Provider provider) {
  switch (provider) {
    case Provider::Ea:
      return "pas d'orthophoto ouverte en Angleterre (l'imagerie aérienne nationale est sous licence PSGA, "
             "réservée au secteur public) : paquet sans orthophoto, surfaces rendues d'après la carte des surfaces";
    case Provider::Srsp:
      return "pas d'orthophoto ouverte en Écosse (imagerie aérienne sous licence PSGA, réservée au secteur public) : "
             "paquet sans orthophoto, surfaces rendues d'après la carte des surfaces";
    case Provider::Nrcan:
      return "pas d'orthophoto nationale ouverte au Canada : paquet sans orthophoto, surfaces rendues d'après la "
             "carte des surfaces";
    case Provider::Copernicus:
      return "pas d'orthophoto mondiale ouverte de résolution utile : paquet sans orthophoto, surfaces rendues "
             "d'après la carte des surfaces";
    default:
      return std::nullopt;
  }
}

Result<void> check_options(const BuildOptions& options) {
  // The conditions are written as negations of the valid case so that NaN fails them too. An
  // absent cell size is valid and leaves the choice to the provider's default.
  if (options.cell_size && !(std::isfinite(*options.cell_size) && *options.cell_size > 0.0)) {
    return fail(common::format("taille de cellule invalide : {}", *options.cell_size));
  }
  // Zero is a valid margin; the extent then ends at the holes and greens themselves.
  if (!(std::isfinite(options.margin_m) && options.margin_m >= 0.0)) {
    return fail(common::format("marge invalide : {}", options.margin_m));
  }
  // The resolution matters only if an orthophoto is wanted, so a bad value passes when it is
  // switched off.
  if (options.with_ortho && !(std::isfinite(options.ortho_m_per_px) && options.ortho_m_per_px > 0.0)) {
    return fail(common::format("résolution d'orthophoto invalide : {}", options.ortho_m_per_px));
  }
  return {};
}

Result<BuildOutput> build_course(const http::HttpClient& client, const BuildOptions& options,
                                 const ServiceEndpoints& endpoints) {
  // Bad options end the build before any request is sent.
  if (auto ok = check_options(options); !ok) return std::unexpected(ok.error());
  // 1–4: golf and its data.
  const auto start = Clock::now();
  auto resolved = osm::resolve_golf(client, options.target, endpoints.osm);
  if (!resolved) return std::unexpected(resolved.error());
  const osm::OsmRef ref = resolved->osm_ref;
  log_step(start, common::format("golf OSM {}", osm::ref_text(ref)));
  // Every course of the golf is read whole, over its own area when it
  // reaches beyond the golf's.
  auto whole = fetch_whole_golf(client, ref, std::max(options.margin_m, 150.0), endpoints.osm);
  if (!whole) return std::unexpected(whole.error());
  // A reference into whole, like features below: whole has to stay alive and in place until the
  // build ends.
  const osm::GolfOsm& golf_osm = whole->osm;

  // 5–9: frame, features, golf area and name.
  const features::LocalFrame frame = whole->reading.frame;
  const Features& features = whole->reading.features;
  // The area is an optional index into golf_areas and must be tested before it is used below.
  if (!whole->reading.golf_area) {
    return fail(common::format("emprise {} introuvable dans les données téléchargées", osm::ref_text(ref)));
  }
  const features::AreaFeature golf = features.golf_areas[*whole->reading.golf_area];
  // A golf without a name of its own takes its club's.
  const std::optional<std::string> golf_name =
      element_name(golf_osm.doc, ref).or_else([&] { return courses::club_name(golf, features.golf_areas); });
  log_step(start, common::format("OSM : {} trous, {} greens, {} départs, {} fairways, {} bunkers, {} plans d'eau",
                                 features.holes.size(), features.greens.size() + features.green_points.size(),
                                 features.tees.size() + features.tee_points.size(), features.fairways.size(),
                                 features.bunkers.size(), features.water.size()));

  // 10–11: the course.
  if (auto missing = undownloaded_course(options, *whole)) return std::unexpected(std::move(*missing));
  // Holds only the courses read whole. The call above has already ended the build if the one asked
  // for was cut, so choose_course need not know about cut courses.
  const auto& osm_courses = whole->reading.courses;
  auto chosen = choose_course(options, features, golf, ref, osm_courses, start);
  if (!chosen) return std::unexpected(chosen.error());
  // The same condition as in choose_course; the two must change together, or mapped holes would be
  // treated as reconstructed ones.
  const bool reconstructed = options.reconstruct_holes || osm_courses.empty();
  // The outline that bounds the play: the golf's own, that of the
  // neighbouring golf area whose holes make the chosen course, or the
  // golf's joined with its club's areas that hold some of the holes.
  const features::AreaFeature play_outline = play_area_of(golf, features.golf_areas, chosen->areas);
  const features::AreaFeature* play_area = &play_outline;

  // 12–13: providers and relief.
  std::vector<Provider> providers;
  // A provider named in the options is the only one tried, with no fallback to the others.
  if (options.provider) {
    providers.push_back(*options.provider);
  } else {
    providers = fetch::providers_for_point(frame.origin_lat, frame.origin_lon);
  }
  if (providers.empty()) {
    return fail(
        common::format("pas de source de relief ouverte connue à {:.4}, {:.4}", frame.origin_lat, frame.origin_lon));
  }
  // Taken from the chosen course alone, so a golf with several courses does not load relief for
  // all of them.
  const Extent extent = course_extent(chosen->holes, features, options.margin_m);
  auto relief_choice = choose_relief(client, options, providers, frame, extent, endpoints.fetch, start);
  if (!relief_choice) return std::unexpected(relief_choice.error());
  const Provider provider = relief_choice->provider;
  raster::FloatGrid relief = std::move(relief_choice->grid);
  std::vector<std::string> notes = std::move(relief_choice->notes);
  // Read from the grid received and not from the options, which may leave the size open.
  const double cell = relief.spec.cell_size;

  // 21–22 come first: the surface map shows the greens and tees that the
  // holes have but the map draws no area for. Inference reads no relief.
  std::vector<features::Polyline> lines;
  lines.reserve(chosen->holes.size());
  for (const auto& hole : chosen->holes) lines.push_back(hole.points);
  // The same hazard rings serve the tee inference, the drop zones and the package.
  const auto hazards = features::hazard_rings(features, lines);
  // The lines of the other courses are passed only for a mapped course. Reconstructed holes are
  // not elements of the map, so a comparison by element would not single out their own lines.
  const auto holes = infer::synthesize_tees(chosen->holes, features, hazards, reconstructed,
                                            reconstructed ? std::vector<features::Polyline>{}
                                                          : other_course_lines(features, chosen->holes));

  // 14–17: filling, surfaces, smoothing, shaping.
  const std::uint64_t filled = raster::fill_nodata(relief);
  // Drawn on the relief's own spec, so that a cell index means the same place in both grids;
  // smoothing, shaping, planting and drop zones rely on this. The marks come from the inferred
  // holes, which is why these must exist by now.
  const raster::ByteGrid surface =
      raster::rasterize_surfaces(features, play_area->outer, play_area->inner, relief.spec,
                                 play_marks(holes, features, relief.spec));
  {
    // The mask covers the greens of the surface map and has one entry per relief cell, in the same
    // order.
    const auto mask_bytes = green_mask(surface.values);
    const std::vector<bool> mask(mask_bytes.begin(), mask_bytes.end());
    raster::gaussian_smooth(relief, 0.6, mask);
  }
  // Water and bunkers are shaped after the smoothing, which would otherwise blur the levelled
  // water and the dug edges.
  const auto water = shaping::shape_terrain(relief, surface);
  const std::uint64_t dug = shaping::dig_bunkers(relief, surface);
  std::size_t bodies = 0;
  // Entries with a level count as still water in the message, the rest as streams: 5 entries with
  // 3 levels read as 3 and 2.
  for (const auto& w : water) bodies += w.level.has_value();
  log_step(start, common::format("relief retouché : {} plan(s) d'eau aplani(s), {} cours d'eau, {} bunker(s) creusé(s)",
                                 bodies, water.size() - bodies, dug));

  // 18: height range.
  double lowest = std::numeric_limits<double>::infinity();
  // Measured once the terrain has its final heights; taken earlier, the range could miss the
  // bottom of a dug bunker. Starting from opposite infinities lets the first finite height set
  // both ends.
  double highest = -std::numeric_limits<double>::infinity();
  for (const float v : relief.values) {
    if (!std::isfinite(v)) continue;
    lowest = std::min(lowest, static_cast<double>(v));
    highest = std::max(highest, static_cast<double>(v));
  }

  // 19: trees.
  log_step(start, "végétation…");
  std::vector<vask::TreeInstance> trees;
  bool canopy_flag = false;
  std::string tree_label = "OSM + semis procédural";
  {
    // The canopy is read at 1 m or coarser, even over relief at 0.5 m.
    const raster::GridSpec canopy_spec = grid_for_bounds(relief.spec, std::max(cell, 1.0));
    auto canopy = fetch::canopy_source(client, provider, frame, canopy_spec, endpoints.fetch);
    // There are three outcomes: heights received, a source with none to offer, or a failed
    // request. The last two both plant trees from the map, but only the failure is reported and
    // noted in the package.
    if (canopy && *canopy) {
      trees = vegetation::trees_from_canopy(**canopy, relief, surface);
      tree_label = "lidar MNH";
      canopy_flag = true;
    } else {
      if (!canopy) {
        progress::write_line(common::format("    hauteur de végétation indisponible : {}", canopy.error().player_text()));
        notes.emplace_back("hauteur de végétation indisponible au moment de la génération (service en échec)");
      }
      // Needs the shaped relief and the surface map, like the lidar branch, so it cannot move
      // ahead of them.
      trees = vegetation::plant_trees(features, relief, surface);
    }
  }
  log_step(start, common::format("{} arbres ({})", trees.size(), tree_label));

  // 20: orthophoto.
  std::optional<Orthophoto> ortho;
  if (options.with_ortho) {
    if (const auto notice = missing_ortho_notice(provider)) {
      log_step(start, "pas d'orthophoto ouverte pour cette source");
      notes.push_back(*notice);
    } else {
      log_step(start, "orthophoto…");
      const std::uint64_t s = ortho_scale(cell, options.ortho_m_per_px);
      // Same corner as the relief, s times the cells on each side and cells s times smaller, so
      // the image covers exactly the same ground.
      raster::GridSpec ortho_spec{relief.spec.width * s, relief.spec.height * s, cell / static_cast<double>(s),
                                  relief.spec.min_x, relief.spec.max_y};
      auto image = fetch::ortho_source(client, provider, frame, ortho_spec, endpoints.fetch);
      // Unlike missing canopy data, a failed image request ends the build.
      if (!image) return std::unexpected(image.error());
      // A source may succeed without an image; ortho then stays empty and the package is marked as
      // having none.
      if (*image) ortho = Orthophoto{std::move(**image), ortho_spec};
    }
  }

  // 22: the holes, inferred above.
  std::uint32_t par_total = 0;
  for (const auto& h : holes) par_total += h.par;
  log_step(start, common::format("{} trous, par {}", holes.size(), par_total));

  // 23: out of bounds.
  std::vector<features::Polyline> play;
  for (const auto& h : holes) {
    play.push_back(h.path);
    // A tee enters as a line of a single point.
    for (const auto& t : h.tees) play.push_back({t.pos});
    // Works on a copy, so that the closing point added below does not end up in the hole that is
    // packaged.
    features::Polyline green = h.green;
    // The outline is closed by repeating its first point. The test guards front, which must not be
    // called on an empty vector.
    if (!green.empty()) green.push_back(green.front());
    play.push_back(std::move(green));
  }
  // Given the outline of the play and not simply that of the golf, because the chosen course may
  // lie partly on a neighbouring area.
  const auto oob = bounds::course_bounds(*play_area, features, play);
  log_step(start, common::format("hors-limites : {}{} limite(s) matérialisée(s), {} zone(s) exclue(s)",
                                 oob.refined ? "emprise affinée, " : "emprise OSM, ", oob.lines.size(),
                                 oob.exclusions.size()));

  // 24: folder.
  const std::filesystem::path dir = options.out_root / course_folder_name(golf_name, golf.tags, ref, chosen->name);

  // 25: package.
  const auto drops = extras::drop_zones(hazards, holes, surface);
  // The input points at relief and oob instead of owning them, so both must outlive
  // assemble_package and hold their final values here.
  AssemblyInput in;
  in.osm_ref = ref;
  in.golf_name = golf_name;
  in.course_name = chosen->name;
  in.reconstructed = reconstructed;
  in.provider = provider;
  in.origin_lat = frame.origin_lat;
  in.origin_lon = frame.origin_lon;
  in.relief = &relief;
  in.lowest = lowest;
  in.highest = highest;
  in.filled_cells = filled;
  in.water = water;
  in.bunkers_dug = dug;
  in.canopy = canopy_flag;
  in.has_ortho = ortho.has_value();
  in.with_mesh = options.with_mesh;
  in.hazards = hazards;
  in.holes = holes;
  in.bounds = &oob;
  in.drop_zones = drops;
  in.notes = notes;
  // A time given in the options replaces the clock, so a repeated build can carry the same
  // timestamp.
  in.generated_at = options.generated_at ? utc_timestamp_at(*options.generated_at) : utc_timestamp();
  vask::CoursePackage package = assemble_package(in);

  // 26: files.
  const FolderContent content{relief,
                              surface,
                              ortho,
                              trees,
                              holes,
                              hazards,
                              oob,
                              drops,
                              notes,
                              lowest,
                              options.with_mesh,
                              options.max_mesh_side};
  // Written beside the course folder and swapped in whole (see build_staging).
  auto staged = stage_folder(dir);
  if (!staged) return std::unexpected(staged.error());
  auto written = write_course_folder(*staged, package, content, start);
  // The folder is swapped in only after every file was written. A failed swap is stored as the
  // error of written, so that a single branch below cleans up after both kinds of failure.
  if (written) {
    if (auto committed = commit_folder(*staged, dir); !committed) written = std::unexpected(committed.error());
  }
  if (!written) {
    // Removes the staged folder before the error is returned, so that a failed build does not
    // leave it behind.
    discard_folder(*staged);
    return std::unexpected(written.error());
  }
  log_step(start, common::format("paquet écrit dans {}", dir.string()));

  BuildOutput out;
  out.dir = dir;
  // Moved only now, since write_course_folder still needed it.
  out.package = std::move(package);
  out.extensions = std::move(written->extensions);
  out.problems = std::move(written->problems);
  out.others = resolved->others;
  // With a single mapped course there is no alternative to offer. Otherwise the labels follow the
  // other golfs found, and they include the course just built.
  if (osm_courses.size() >= 2) out.others.insert(out.others.end(), chosen->labels.begin(), chosen->labels.end());
  out.tree_count = written->tree_count;
  return out;
}

}  // namespace lindoveau::build
