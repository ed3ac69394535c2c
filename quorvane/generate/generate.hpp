// Course generation from inside the game: searching a golf by name, reading
// its OpenStreetMap data to list its courses, and building one course into
// the data folder's "courses" folder. Each job runs on its own detached
// thread and answers once through a channel that the add-course page drains;
// one job runs at a time.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/log.hpp"
#include "engine/tasks.hpp"
#include "lindoveau/build_options.hpp"
#include "lindoveau/error.hpp"
#include "lindoveau/golf.hpp"
#include "lindoveau/http.hpp"
#include "lindoveau/overpass.hpp"
#include "lindoveau/pipeline.hpp"

namespace quorvane::generate {

using lindoveau::osm::GolfHit;
using lindoveau::osm::OsmRef;

// One course of the golf being inspected: display name and hole count.
struct GolfCourse {
  std::string name;
  std::uint64_t holes = 0;
  friend bool operator==(const GolfCourse&, const GolfCourse&) = default;
};

struct SearchDone {
  std::expected<std::vector<GolfHit>, std::string> result;
};
struct InspectDone {
  std::expected<std::vector<GolfCourse>, std::string> result;
  OsmRef osm_ref;
};
struct BuildDone {
  std::expected<std::string, std::string> result;  // the built course's name
};
// A progress line of the generator while it builds; the job goes on.
struct Progress {
  std::string line;
};
using JobMsg = std::variant<SearchDone, InspectDone, BuildDone, Progress>;

// Progress lines kept for the page while a build runs (the newest last).
inline constexpr std::size_t kept_progress_lines = 6;

// The state of in-game generation (resource, present from start-up).
struct GenState {
  std::optional<engine::Receiver<JobMsg>> job;  // the job in flight
  std::string query;
  std::vector<GolfHit> hits;
  std::vector<GolfCourse> golf_courses;
  std::optional<std::string> status;   // present while a job runs
  std::optional<std::string> message;  // last result or error line
  std::optional<OsmRef> inspected;     // the golf whose courses are listed
  bool rescan = false;                 // a course was built: rescan the library
  std::vector<std::string> progress;   // the running build's last progress lines
  bool online_job = false;             // the job in flight builds an online round's course
  // The result line of a build the online page asked for, until that page
  // takes it: the player reads why it failed where he asked, not only on
  // the add-course page.
  std::optional<std::string> online_result;
};

// Progress texts.
inline constexpr std::string_view status_search = "recherche…";
inline constexpr std::string_view status_inspect = "lecture d'OpenStreetMap…";
inline constexpr std::string_view status_build =
    "génération en cours (relief lidar, photos, arbres)… 30 s à 2 min";
inline constexpr std::string_view status_online_build =
    "génération du parcours de la partie… 30 s à 2 min";

// What the workers call: the generator's HTTP client, golf search, golf
// reading (with every course of the golf read whole) and course build, and
// where courses are written. The default reaches the real services through
// the generator; tests replace it.
struct Backend {
  std::function<lindoveau::Result<lindoveau::http::HttpClient>()> client;
  std::function<lindoveau::Result<std::vector<GolfHit>>(const lindoveau::http::HttpClient&,
                                                        const std::string&)>
      search;
  std::function<lindoveau::Result<lindoveau::osm::GolfOsm>(const lindoveau::http::HttpClient&,
                                                           const OsmRef&, double margin_m)>
      fetch_golf;
  std::function<lindoveau::Result<lindoveau::build::BuildOutput>(
      const lindoveau::http::HttpClient&, const lindoveau::build::BuildOptions&)>
      build;
  std::filesystem::path out_root;
  // Where the addresses and the libraries' own words of a failure go; the
  // page shows the French text alone.
  engine::Log log;
};
// The generator with the data folder's "cache" and "courses" folders.
Backend default_backend();
// The same against other service addresses (tests point it at local
// fixture servers).
Backend backend_with(const lindoveau::build::ServiceEndpoints& endpoints, const std::filesystem::path& out_root);

// The generator's HTTP client with the data folder's download cache.
lindoveau::Result<lindoveau::http::HttpClient> cache_dir();

// The options with which the game builds a golf's course.
lindoveau::build::BuildOptions build_options(const std::filesystem::path& out_root, const OsmRef& golf,
                                             const std::optional<std::string>& course);

// The whole courses of a fetched golf as (display name, hole count), or
// the error "emprise du golf introuvable" when its outline is not found.
std::expected<std::vector<GolfCourse>, std::string> courses_of_golf(const lindoveau::osm::GolfOsm& golf,
                                                                    const OsmRef& ref);

// Builds one course; blocks for the whole build. The course's name or the
// error text.
std::expected<std::string, std::string> generate_course(const Backend& backend, const OsmRef& golf,
                                                        const std::optional<std::string>& course);

// Worker bodies (each sends exactly one message; a failed send is ignored).
void search_worker(const engine::Sender<JobMsg>& sender, const Backend& backend, const std::string& query);
void inspect_worker(const engine::Sender<JobMsg>& sender, const Backend& backend, const OsmRef& golf);
void build_worker(const engine::Sender<JobMsg>& sender, const Backend& backend, const OsmRef& golf,
                  const std::optional<std::string>& course);

// Starting jobs: each does nothing and answers false while a job runs.
bool start_search(GenState& state, const Backend& backend);  // searches `state.query`
bool start_inspect(GenState& state, const Backend& backend, const OsmRef& golf);
bool start_build(GenState& state, const Backend& backend, const OsmRef& golf,
                 const std::optional<std::string>& course);

// The online round's request for a course given by its OpenStreetMap reference.
std::expected<void, std::string> start_from_osm_ref(GenState& state, const Backend& backend,
                                                    std::string_view reference,
                                                    const std::optional<std::string>& course);

// The course choice a course-list button passes: none for the unnamed label.
std::optional<std::string> course_choice(std::string_view display_name);

// Run at the start of every frame of the add-course page: takes the
// build's progress lines, then the job's answer when there is one, and
// updates the state. Never waits.
void receive_job(GenState& state);

}  // namespace quorvane::generate
