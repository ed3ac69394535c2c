// The course library: every playable course found under the course roots,
// one entry per course with the folders it was found in, its tee choices,
// and the search filter of the course step. Also the preview cache that
// reads each folder's picture on worker threads, the card grid's geometry
// and texts, and the course-folders actions.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/tasks.hpp"
#include "quorvane/course/image.hpp"
#include "quorvane/menu/state.hpp"
#include "quorvane/shell/start.hpp"
#include "vask/extensions.hpp"
#include "vask/package.hpp"

namespace quorvane::menu::library {

struct TeeChoice {
  std::string label;  // French
  double length_m = 0.0;  // the course's length from that tee
  friend bool operator==(const TeeChoice&, const TeeChoice&) = default;
};

struct CourseCopy {
  std::filesystem::path folder;
  std::string source;  // last component of the folder's parent
  std::optional<std::filesystem::file_time_type> modified;  // of its course.json
  friend bool operator==(const CourseCopy&, const CourseCopy&) = default;
};

struct CourseEntry {
  std::string name;
  std::string public_name;
  std::vector<TeeChoice> tees;
  std::string quality_tier;
  std::vector<std::string> warnings;
  std::vector<CourseCopy> copies;  // never empty; newest first
  std::optional<std::string> facility_name;
  std::optional<std::string> country;
  std::optional<std::string> osm_ref;
  std::uint32_t holes_count = 0;
  std::uint32_t par_total = 0;
};

enum class PreviewSize : std::uint8_t { Card, Backdrop };
// "Card", "Backdrop".
std::string_view preview_size_name(PreviewSize size);
// 480 and 1600 pixels.
std::uint32_t preview_max_width(PreviewSize size);

// The GUI toolkit's handle of an uploaded picture, with the picture's size.
struct PreviewTexture {
  std::uint64_t id = 0;
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const PreviewTexture&, const PreviewTexture&) = default;
};
using PreviewKey = std::pair<std::filesystem::path, PreviewSize>;

// One message per preview worker.
struct PreviewMsg {
  std::filesystem::path folder;
  PreviewSize size = PreviewSize::Card;
  std::optional<course::RgbaImage> picture;  // none: could not be read
};

// A course folder whose package cannot be read: shown on its own card with
// the French error, never playable.
struct BrokenFolder {
  std::filesystem::path folder;
  std::string error;  // "Parcours illisible : …"
  friend bool operator==(const BrokenFolder&, const BrokenFolder&) = default;
};

struct Library {
  Library() : Library(engine::channel<PreviewMsg>()) {}

  engine::Sender<PreviewMsg> preview_sender;
  std::vector<CourseEntry> entries;
  // (name, folder of the first copy), one per entry.
  std::vector<std::pair<std::string, std::filesystem::path>> courses;
  std::vector<BrokenFolder> broken;  // in scan order
  std::map<PreviewKey, PreviewTexture> ready;
  std::set<PreviewKey> pending;
  std::set<PreviewKey> failed;
  // Drained only by the menu thread; the channel does its own locking.
  engine::Receiver<PreviewMsg> preview_receiver;
  bool scanned = false;

 private:
  explicit Library(std::pair<engine::Sender<PreviewMsg>, engine::Receiver<PreviewMsg>> ch)
      : preview_sender(std::move(ch.first)), preview_receiver(std::move(ch.second)) {}
};

// ---- scan ----

// Replaces the entries from the roots, in root order (subfolders by path),
// one entry per course; folders holding a course.json that cannot be read
// go to `broken`. Leaves the preview cache alone. Never fails.
void scan_library(Library& library, const std::vector<std::filesystem::path>& roots);
// One folder's entry with its one copy; none when its package can't be read.
std::optional<CourseEntry> read_course_entry(const std::filesystem::path& folder);
// The same, or the French text of why the package cannot be read.
std::expected<CourseEntry, std::string> read_course_entry_or_error(const std::filesystem::path& folder);
// The incoming copies whose folder is not yet among the kept entry's copies.
std::vector<CourseCopy> merge_entry(const CourseEntry& kept, const std::vector<CourseCopy>& incoming);

// The tee choices of a package with its extension tee sets.
std::vector<TeeChoice> tee_choices(const vask::CoursePackage& package,
                                   const std::vector<vask::TeeSet>& tee_sets);
// "Rouges", "Bleus", ... for the usual colours (ASCII case ignored); any
// other colour in ASCII lower case.
std::string colour_label(std::string_view colour);

// Plays the entry's copy `copy` from now on: it becomes the first copy and
// its folder the entry's course folder. Out-of-range indices do nothing.
void choose_copy(Library& library, std::size_t entry, std::size_t copy);

// ---- names and filter ----

// The public name while QUORVANE_PUBLIC_NAMES is set, else the name.
std::string display_name(const CourseEntry& entry);
std::string display_name(const CourseEntry& entry, bool public_names);
// The French name of the entry's country; none without a country.
std::optional<std::string> country_name(const CourseEntry& entry);

// `needle` is already trimmed and lower-cased. Empty matches everything.
bool matches_filter(const Library& library, std::size_t index, std::string_view needle);
bool matches_filter(const Library& library, std::size_t index, std::string_view needle,
                    bool public_names);
// The indices in [first, last) whose entry matches, in increasing order.
std::vector<std::size_t> filtered_indices(const Library& library, std::size_t first,
                                          std::size_t last, std::string_view needle);

// ---- previews ----

// The texture of the folder's preview when it is ready; otherwise starts
// one worker for it (once per key) and answers nothing. Never blocks.
std::optional<PreviewTexture> preview_texture(Library& library, const engine::TaskPool& pool,
                                              const std::filesystem::path& folder, PreviewSize size);
// The worker's body: reads the picture and sends it (failed sends ignored).
void preview_worker(const engine::Sender<PreviewMsg>& sender, const std::filesystem::path& folder,
                    PreviewSize size);
// "preview:Card:<folder>".
std::string preview_texture_name(const std::filesystem::path& folder, PreviewSize size);
// Uploads a picture; none when the upload failed.
using PreviewUpload =
    std::function<std::optional<PreviewTexture>(const std::string& name, const course::RgbaImage&)>;
// Once per menu frame: takes every finished picture, uploading each through
// `upload`; a missing picture (or a failed upload) is never asked for again.
void receive_previews(Library& library, const PreviewUpload& upload);

// ---- course cards ----

struct CardLayout {
  std::size_t columns = 2;
  float width = 0.0f;
  float height = 0.0f;
  float gap = 18.0f;
};
// Three columns above 980 pixels, else two.
CardLayout card_layout(float area_width);
CardLayout card_layout(float area_width, std::size_t columns);
struct CardRect {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
  friend bool operator==(const CardRect&, const CardRect&) = default;
};
// The k-th shown card's rectangle.
CardRect card_rect(const CardLayout& layout, std::size_t k, float left, float top);
// Height the grid reserves for n cards.
float grid_height(const CardLayout& layout, std::size_t n);
// "18 trous  ·  par 72  ·  6012 m".
std::string card_info_line(const CourseEntry& entry);
// "3 copies" (shown when more than one).
std::string copies_pill(std::size_t copies);
struct EmptyTexts {
  std::string_view heading;
  std::string_view hint;
  bool add_golf_button = false;  // "Ajouter un golf réel"
};
EmptyTexts empty_texts(bool library_has_entries);

// ---- course folders ----

// "12 parcours trouvé(s) dans :".
std::string found_line(std::size_t entries);
// The roots that exist as folders, in order.
std::vector<std::filesystem::path> listed_folders(const std::vector<std::filesystem::path>& roots);
// "Ajouter le dossier" is enabled when the trimmed text is not empty.
bool can_add_folder(std::string_view folder_text);

struct FolderRequest {
  std::optional<std::string> add_folder;  // trimmed text
  bool refresh = false;
};
// The request of "Ajouter le dossier" (none while the field is blank).
FolderRequest add_folder_request(std::string_view folder_text);
// Applies the block's request: the folder is appended to the roots and to
// their added folders (even when it does not exist), the field emptied and
// a rescan asked for.
void apply_folder_request(const FolderRequest& request, CourseRoots& roots, MenuState& state,
                          Library& library);

// Why a course folder cannot give courses, in French ("Dossier
// introuvable : …"); none for a folder that can be listed.
std::optional<std::string> folder_problem(const std::filesystem::path& folder);
struct UnusableFolder {
  std::filesystem::path folder;
  std::string problem;
  friend bool operator==(const UnusableFolder&, const UnusableFolder&) = default;
};
// The added folders that give nothing, in order, each with its reason.
std::vector<UnusableFolder> unusable_added_folders(const CourseRoots& roots);
// The toast after "Ajouter le dossier": the folder, and its problem when it
// has one (it is kept all the same and read once it can be).
std::string added_folder_toast(const std::filesystem::path& folder, const std::optional<std::string>& problem);

}  // namespace quorvane::menu::library
