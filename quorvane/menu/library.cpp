/*
 * Turns folders on disk into the list of playable courses and holds the cache of their pictures. A
 * scan reads each course folder into an entry, drops folders reached twice, folds copies of one
 * course together and rebuilds the parallel list of names and folders that must stay in step with
 * the entries. Filtering then works on indices into those entries, so indices taken before a
 * rescan must not be used after it. Pictures take another path: a request marks its key as pending
 * and starts a worker, the worker answers through a channel, and the menu's per-frame drain moves
 * the key to ready or failed. The rest computes the card grid, its texts and the folder actions,
 * which ask for a new scan by clearing the scanned flag.
 */
#include "quorvane/menu/library.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <system_error>
#include <tuple>

#include "common/os_error.hpp"
#include "common/player_error.hpp"
#include "common/format.hpp"
#include "common/unicode_case.hpp"
#include "common/unicode_space.hpp"
#include "common/utf8.hpp"
#include "engine/check.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/summary.hpp"
#include "vask/files.hpp"

namespace quorvane::menu::library {
namespace fs = std::filesystem;

namespace {

// The folder without a trailing separator ("a/b/" -> "a/b").
fs::path without_trailing_separator(const fs::path& folder) {
  // A path ending in a separator has an empty filename, and its parent_path is the same folder
  // without that separator.
  if (folder.has_filename() || !folder.has_parent_path()) return folder;
  return folder.parent_path();
}

std::string source_of(const fs::path& folder) {
  const fs::path clean = without_trailing_separator(folder);
  // A bare relative name has no parent, and a root is its own parent: both give an empty source.
  // "/data/golf/links/" gives "golf", while "/links" gives nothing because its parent "/" has no
  // filename.
  if (!clean.has_parent_path() || clean.parent_path() == clean) return {};
  const fs::path parent = clean.parent_path();
  if (!parent.has_filename()) return {};
  return common::decode_utf8_lossy(parent.filename().string());
}

// A time that cannot be read is not an error: the copy stays usable and sort_copies puts it after
// the dated ones.
std::optional<fs::file_time_type> json_time(const fs::path& folder) {
  std::error_code ec;
  const auto time = fs::last_write_time(folder / vask::package_file_name, ec);
  if (ec) return std::nullopt;
  return time;
}

// Resolves links and relative parts so that two spellings of one folder compare equal. When that
// fails the path is used as written, so the folder still takes part in the duplicate checks.
fs::path canonical_or_same(const fs::path& folder) {
  std::error_code ec;
  fs::path out = fs::canonical(folder, ec);
  if (ec) return folder;
  return out;
}

using MergeKey = std::tuple<std::string, std::string, std::uint32_t, std::uint32_t>;

// Two folders hold the same course when all four parts agree. The name is compared trimmed and
// lower-cased, so " Links " and "links" match, but a different par or hole count keeps them apart.
// A missing osm_ref counts as an empty one.
MergeKey merge_key(const CourseEntry& entry) {
  return {entry.osm_ref.value_or(std::string{}), common::to_lower(common::trim(entry.name)),
          entry.holes_count, entry.par_total};
}

// Newest first, then the copies without a time. Two undated copies or two equal times compare as
// equivalent, and the stable sort then keeps them in scan order.
void sort_copies(std::vector<CourseCopy>& copies) {
  std::stable_sort(copies.begin(), copies.end(), [](const CourseCopy& a, const CourseCopy& b) {
    if (a.modified && b.modified) return *a.modified > *b.modified;
    return a.modified.has_value() && !b.modified.has_value();
  });
}

// Lowers the haystack alone: a needle with capitals would never match, so callers must pass it
// already lower-cased.
bool contains(std::string_view haystack, std::string_view needle) {
  return common::to_lower(haystack).find(needle) != std::string::npos;
}

// Tests that the variable exists, not what it holds: set to "0" it still counts as set.
bool public_names_set() { return std::getenv(course::public_names_switch) != nullptr; }

}  // namespace

// ---- scan ----

std::string colour_label(std::string_view colour) {
  static constexpr std::pair<std::string_view, std::string_view> table[] = {
      {"red", "Rouges"},    {"blue", "Bleus"},    {"gold", "Or"},         {"white", "Blancs"},
      {"black", "Noirs"},   {"green", "Verts"},   {"yellow", "Jaunes"},   {"silver", "Argent"},
      {"orange", "Orange"}, {"purple", "Violets"},
  };
  const std::string lower = common::ascii_lower(colour);
  for (const auto& [key, label] : table) {
    if (lower == key) return std::string(label);
  }
  return lower;
}

// Usable tee sets from the extensions win. Without one, the choices come from the tees in the
// package itself, with the first hole's tee count setting the range asked for.
std::vector<TeeChoice> tee_choices(const vask::CoursePackage& package,
                                   const std::vector<vask::TeeSet>& tee_sets) {
  std::vector<TeeChoice> out;
  const std::vector<const vask::TeeSet*> usable = course::valid_tee_sets(tee_sets, package);
  if (!usable.empty()) {
    for (const vask::TeeSet* set : usable) {
      std::string label = set->color ? colour_label(*set->color) : course::tee_name_label(set->name);
      out.push_back({std::move(label), set->total_length_m});
    }
  } else if (!package.holes.empty()) {
    for (course::TeeChoice& c :
         course::tee_set_lengths(package, 0, package.holes.front().tees.size())) {
      out.push_back({std::move(c.label), c.total_m});
    }
  }
  // Labels are counted before any is changed, so all bearers of a repeated label get their length.
  // Two "Blancs" of 6012 and 5480 metres become "Blancs 6012 m" and "Blancs 5480 m", while a
  // single "Rouges" stays as it is.
  std::map<std::string, std::size_t> counts;
  for (const TeeChoice& c : out) ++counts[c.label];
  for (TeeChoice& c : out) {
    if (counts[c.label] >= 2) c.label = common::format("{} {:.0} m", c.label, c.length_m);
  }
  return out;
}

std::optional<CourseEntry> read_course_entry(const fs::path& folder) {
  auto entry = read_course_entry_or_error(folder);
  if (!entry) return std::nullopt;
  return std::move(*entry);
}

std::expected<CourseEntry, std::string> read_course_entry_or_error(const fs::path& folder) {
  auto package = vask::load_package(folder);
  if (!package) {
    const vask::PackageError& e = package.error();
    return std::unexpected("Parcours illisible : " + (e.kind == vask::PackageError::Kind::Json
                                                          ? common::json_error_text(e.text)
                                                          : e.message()));
  }
  // Extensions that fail to load do not make the course unreadable: it goes on with no tee sets.
  // The empty vector is a named local because the reference below may bind to it.
  auto extensions = vask::load_extensions(folder);
  const std::vector<vask::TeeSet> no_sets;
  const std::vector<vask::TeeSet>& sets = extensions ? extensions->tee_sets : no_sets;

  CourseEntry entry;
  const vask::CourseInfo& info = package->course;
  entry.name = info.name;
  entry.public_name = info.public_name;
  entry.tees = tee_choices(*package, sets);
  entry.quality_tier = package->quality.tier;
  entry.warnings = package->quality.warnings;
  // Exactly one copy is added here, which is what lets the scan call copies.front() without a
  // check.
  entry.copies.push_back({folder, source_of(folder), json_time(folder)});
  entry.facility_name = info.facility_name;
  entry.country = info.country;
  entry.osm_ref = info.osm_ref;
  entry.holes_count = info.holes_count;
  entry.par_total = info.par_total;
  return entry;
}

// Folders are compared as written, without resolving links; the scan has already dropped those
// that resolve to the same place. The second test catches repeats within the incoming list itself.
std::vector<CourseCopy> merge_entry(const CourseEntry& kept, const std::vector<CourseCopy>& incoming) {
  std::vector<CourseCopy> out;
  for (const CourseCopy& copy : incoming) {
    const auto same = [&](const CourseCopy& c) { return c.folder == copy.folder; };
    if (std::any_of(kept.copies.begin(), kept.copies.end(), same)) continue;
    if (std::any_of(out.begin(), out.end(), same)) continue;
    out.push_back(copy);
  }
  return out;
}

void scan_library(Library& library, const std::vector<fs::path>& roots) {
  // 1. Every readable course folder, in root order.
  std::vector<CourseEntry> raw;
  std::vector<BrokenFolder> broken;
  // Only the report is deduplicated here: a broken folder reached through two roots is read twice
  // but listed once.
  std::set<fs::path> broken_seen;
  const auto read = [&](const fs::path& folder) {
    if (auto entry = read_course_entry_or_error(folder)) {
      raw.push_back(std::move(*entry));
    } else if (broken_seen.insert(canonical_or_same(folder)).second) {
      broken.push_back({folder, std::move(entry.error())});
    }
  };
  for (const fs::path& root : roots) {
    // A root may itself be a course folder. It is then read as one course and its subfolders are
    // not looked at.
    if (course::course_json_path(root)) {
      read(root);
      continue;
    }
    std::vector<fs::path> folders = course::list_subfolders(root);
    // Sorting makes the order of entries depend on the paths and not on how the listing came back.
    // That order also decides which copy of a course gives the merged entry its name, tees and
    // warnings.
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) read(folder);
  }
  library.broken = std::move(broken);
  // 2. A folder reached twice counts once.
  std::set<fs::path> seen;
  std::vector<CourseEntry> unique;
  for (CourseEntry& entry : raw) {
    if (seen.insert(canonical_or_same(entry.copies.front().folder)).second) {
      unique.push_back(std::move(entry));
    }
  }
  // 3. Copies of one course become one entry.
  std::map<MergeKey, std::size_t> positions;
  std::vector<CourseEntry> out;
  for (CourseEntry& entry : unique) {
    MergeKey key = merge_key(entry);
    auto it = positions.find(key);
    if (it == positions.end()) {
      positions.emplace(std::move(key), out.size());
      out.push_back(std::move(entry));
      continue;
    }
    // The entry met first keeps its own fields and takes over just the other's copies. The
    // reference stays valid because nothing is added to `out` on this path.
    CourseEntry& kept = out[it->second];
    for (CourseCopy& copy : merge_entry(kept, entry.copies)) kept.copies.push_back(std::move(copy));
  }
  // 4. Newest copy first.
  for (CourseEntry& entry : out) sort_copies(entry.copies);
  // 5.
  library.entries = std::move(out);
  // Rebuilt after the sort, since the folder stored for an entry must be that of its first copy.
  library.courses.clear();
  for (const CourseEntry& entry : library.entries) {
    library.courses.emplace_back(entry.name, entry.copies.front().folder);
  }
  library.scanned = true;
}

// Swaps instead of rotating: choosing copy 2 of A, B, C gives C, B, A, so the list is no longer
// newest first. The courses list is updated with it to keep both on the same folder. A new scan
// sorts the copies again and so drops the choice.
void choose_copy(Library& library, std::size_t entry, std::size_t copy) {
  if (entry >= library.entries.size() || copy >= library.entries[entry].copies.size()) return;
  std::vector<CourseCopy>& copies = library.entries[entry].copies;
  std::swap(copies[0], copies[copy]);
  if (entry < library.courses.size()) library.courses[entry].second = copies[0].folder;
}

// ---- names and filter ----

std::string display_name(const CourseEntry& entry, bool public_names) {
  return public_names ? entry.public_name : entry.name;
}

std::string display_name(const CourseEntry& entry) { return display_name(entry, public_names_set()); }

std::optional<std::string> country_name(const CourseEntry& entry) {
  // The lookup takes a whole CourseInfo, so a blank one is filled with the country alone.
  vask::CourseInfo info;
  info.country = entry.country;
  return course::country_name(info);
}

bool matches_filter(const Library& library, std::size_t index, std::string_view needle,
                    bool public_names) {
  // A bad index is a caller's error here, unlike in choose_copy, which ignores it.
  engine::check(index < library.entries.size(), "indice hors de la bibliothèque de parcours");
  if (needle.empty()) return true;
  const CourseEntry& entry = library.entries[index];
  if (contains(display_name(entry, public_names), needle)) return true;
  if (entry.facility_name && contains(*entry.facility_name, needle)) return true;
  if (auto country = country_name(entry); country && contains(*country, needle)) return true;
  return false;
}

bool matches_filter(const Library& library, std::size_t index, std::string_view needle) {
  return matches_filter(library, index, needle, public_names_set());
}

// Reads the environment once for the whole range. `last` must not exceed the number of entries, or
// the index check in matches_filter trips; an empty or reversed range gives an empty list.
std::vector<std::size_t> filtered_indices(const Library& library, std::size_t first, std::size_t last,
                                          std::string_view needle) {
  const bool public_names = public_names_set();
  std::vector<std::size_t> out;
  for (std::size_t i = first; i < last; ++i) {
    if (matches_filter(library, i, needle, public_names)) out.push_back(i);
  }
  return out;
}

// ---- previews ----

std::string_view preview_size_name(PreviewSize size) {
  return size == PreviewSize::Card ? "Card" : "Backdrop";
}

std::uint32_t preview_max_width(PreviewSize size) { return size == PreviewSize::Card ? 480 : 1600; }

// The size is part of the name so that the card and backdrop pictures of one folder do not share a
// texture name.
std::string preview_texture_name(const fs::path& folder, PreviewSize size) {
  return "preview:" + std::string(preview_size_name(size)) + ":" + folder.string();
}

// A picture that could not be read is sent too, as an empty one: without that message the key
// would stay pending.
void preview_worker(const engine::Sender<PreviewMsg>& sender, const fs::path& folder, PreviewSize size) {
  PreviewMsg msg{folder, size, course::read_preview(folder, preview_max_width(size))};
  (void)sender.send(std::move(msg));
}

std::optional<PreviewTexture> preview_texture(Library& library, const engine::TaskPool& pool,
                                              const fs::path& folder, PreviewSize size) {
  PreviewKey key{folder, size};
  if (auto it = library.ready.find(key); it != library.ready.end()) return it->second;
  if (library.pending.contains(key) || library.failed.contains(key)) return std::nullopt;
  // Marked before the worker starts, so the next frame's call for the same key does not start
  // another. The worker gets its own copies of the sender, folder and size and never touches the
  // library.
  library.pending.insert(key);
  (void)pool.spawn([sender = library.preview_sender, folder, size] {
    preview_worker(sender, folder, size);
  });
  return std::nullopt;
}

void receive_previews(Library& library, const PreviewUpload& upload) {
  for (PreviewMsg& msg : library.preview_receiver.drain()) {
    PreviewKey key{msg.folder, msg.size};
    // The key leaves pending whatever the outcome, then goes to exactly one of failed or ready. A
    // rescan clears neither, so a failed key stays failed for the life of the library.
    library.pending.erase(key);
    if (!msg.picture) {
      library.failed.insert(std::move(key));
      continue;
    }
    const std::optional<PreviewTexture> texture = upload(preview_texture_name(msg.folder, msg.size), *msg.picture);
    if (!texture) {
      library.failed.insert(std::move(key));
      continue;
    }
    library.ready[std::move(key)] = *texture;
  }
}

// ---- course cards ----

CardLayout card_layout(float area_width, std::size_t columns) {
  engine::check(columns > 0, "grille de parcours sans colonne");
  CardLayout layout;
  layout.columns = columns;
  const auto c = static_cast<float>(columns);
  // Takes 14 and the gaps between columns off the area, then shares the rest. An area of 932 with
  // two columns gives (932 - 14 - 18) / 2 = 450 wide and 0.56 * 450 + 92 = 344 high.
  layout.width = (area_width - 14.0f - (c - 1.0f) * layout.gap) / c;
  layout.height = 0.56f * layout.width + 92.0f;
  return layout;
}

// An area of exactly 980 still gets two columns.
CardLayout card_layout(float area_width) { return card_layout(area_width, area_width > 980.0f ? 3 : 2); }

// Fills row by row from k = 0: with three columns, k = 4 lands in column 1 of row 1.
CardRect card_rect(const CardLayout& layout, std::size_t k, float left, float top) {
  engine::check(layout.columns > 0, "grille de parcours sans colonne");
  const auto column = static_cast<float>(k % layout.columns);
  const auto row = static_cast<float>(k / layout.columns);
  return {left + column * (layout.width + layout.gap), top + row * (layout.height + layout.gap),
          layout.width, layout.height};
}

float grid_height(const CardLayout& layout, std::size_t n) {
  engine::check(layout.columns > 0, "grille de parcours sans colonne");
  // Rounds up so that a partly filled row counts: 7 cards in 3 columns take (7 + 2) / 3 = 3 rows.
  // Each row's height includes a gap, the last one too, and no cards give a height of 0.
  const std::size_t rows = (n + layout.columns - 1) / layout.columns;
  return static_cast<float>(rows) * (layout.height + layout.gap);
}

std::string card_info_line(const CourseEntry& entry) {
  // Shows the length of the first tee choice, or 0 for a course without any.
  const double length = entry.tees.empty() ? 0.0 : entry.tees.front().length_m;
  return common::format("{} trous  ·  par {}  ·  {:.0} m", entry.holes_count, entry.par_total, length);
}

std::string copies_pill(std::size_t copies) { return common::format("{} copies", copies); }

EmptyTexts empty_texts(bool library_has_entries) {
  if (library_has_entries) return {"Aucun parcours ne correspond", "Essayez un autre nom.", false};
  return {"Aucun parcours sur ce PC",
          "Générez un golf réel depuis les données ouvertes, ou ajoutez un dossier de parcours VASK.",
          true};
}

// ---- course folders ----

std::string found_line(std::size_t entries) {
  return common::format("{} parcours trouvé(s) dans :", entries);
}

std::vector<fs::path> listed_folders(const std::vector<fs::path>& roots) {
  std::vector<fs::path> out;
  for (const fs::path& root : roots) {
    // A root that cannot be examined is left out like one that is missing, without an exception.
    std::error_code ec;
    if (fs::is_directory(root, ec) && !ec) out.push_back(root);
  }
  return out;
}

bool can_add_folder(std::string_view folder_text) { return !common::trim(folder_text).empty(); }

FolderRequest add_folder_request(std::string_view folder_text) {
  FolderRequest request;
  if (can_add_folder(folder_text)) request.add_folder = std::string(common::trim(folder_text));
  return request;
}

// Clearing `scanned` does not scan by itself; it marks the entries as out of date until
// scan_library sets it again. A refresh alone leaves the roots and the text field untouched.
void apply_folder_request(const FolderRequest& request, CourseRoots& roots, MenuState& state,
                          Library& library) {
  if (request.add_folder) {
    roots.folders.emplace_back(*request.add_folder);
    roots.added.emplace_back(*request.add_folder);
    state.folder_text.clear();
    library.scanned = false;
  }
  if (request.refresh) library.scanned = false;
}

std::optional<std::string> folder_problem(const fs::path& folder) {
  const std::string shown = folder.string();
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  // Tested before `ec`, because a missing path may also set an error code, and the plainer message
  // should win.
  if (status.type() == fs::file_type::not_found) return "Dossier introuvable : " + shown;
  if (ec) return shown + " : " + common::os_error_text(ec);
  if (status.type() != fs::file_type::directory) return shown + " n'est pas un dossier";
  // Opening the listing is the real test: a folder can exist and still refuse to be read.
  fs::directory_iterator listing(folder, ec);
  if (ec) return "Dossier illisible : " + shown + " (" + common::os_error_text(ec) + ")";
  return std::nullopt;
}

// Looks at the folders the player added, not at all roots, and checks the disk anew on each call,
// so a folder that becomes readable drops out of the list.
std::vector<UnusableFolder> unusable_added_folders(const CourseRoots& roots) {
  std::vector<UnusableFolder> out;
  for (const fs::path& folder : roots.added) {
    if (auto problem = folder_problem(folder)) out.push_back({folder, std::move(*problem)});
  }
  return out;
}

std::string added_folder_toast(const fs::path& folder, const std::optional<std::string>& problem) {
  if (!problem) return "Dossier ajouté : " + folder.string();
  return *problem + " — gardé, ses parcours apparaîtront quand il sera lisible";
}

}  // namespace quorvane::menu::library
