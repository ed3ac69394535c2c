/*
 * Runs course searches, golf inspections and course builds on background threads and brings their
 * results back into GenState. A start function refuses when state.status is set; otherwise
 * begin_job opens a channel and a detached thread runs the matching worker on its own copies of
 * the inputs. The worker sends one final message, after progress lines in the case of a build.
 * receive_job, to be called repeatedly, takes these messages and is where the status is cleared,
 * so no new job can start before it has seen the final one. The outside services are reached
 * through the functions held in Backend.
 */
#include "quorvane/generate/generate.hpp"

#include <system_error>
#include <thread>
#include <utility>

#include "common/format.hpp"
#include "engine/check.hpp"
#include "lindoveau/courses.hpp"
#include "lindoveau/golf_reading.hpp"
#include "lindoveau/pipeline.hpp"
#include "lindoveau/progress.hpp"
#include "quorvane/settings/config.hpp"

namespace quorvane::generate {
namespace fs = std::filesystem;
namespace http = lindoveau::http;

namespace {

// Used only to list a golf's courses; a build takes its own margin of 80.0 from build_options.
constexpr double golf_reading_margin_m = 150.0;

// Starts `body` on an unnamed detached thread.
template <class F>
void spawn_detached(F body) {
  try {
    // Nothing joins the thread, so the body must own all it uses; the callers capture by value for
    // that reason.
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    engine::fail("failed to spawn thread");
  }
}

// Makes a new channel the job in flight, with its progress text.
engine::Sender<JobMsg> begin_job(GenState& state, std::string_view status) {
  auto [sender, receiver] = engine::channel<JobMsg>();
  state.job.reset();
  state.job.emplace(std::move(receiver));
  // A set status is also the mark of a busy state, tested by each start function.
  state.status = std::string(status);
  state.message.reset();
  state.progress.clear();
  // Cleared for every job; start_from_osm_ref sets it again after the start.
  state.online_job = false;
  // A structured binding is not moved implicitly on return, so the move is spelled out.
  return std::move(sender);
}

// What the page shows of a generator error; the whole chain, with the
// addresses, goes to the log when the page shows less.
std::string told(const Backend& backend, const lindoveau::Error& e) {
  if (e.has_player_text()) backend.log.warn(e.full_text());
  return e.player_text();
}

}  // namespace

// Despite its name this gives an HTTP client, made for the "cache" folder under the configuration
// folder, and not a path.
lindoveau::Result<http::HttpClient> cache_dir() { return http::http_client(config_dir() / "cache"); }

// Fills the backend with functions that hold their own copies of the endpoints, so it can be
// copied into a worker thread and outlive the arguments.
Backend backend_with(const lindoveau::build::ServiceEndpoints& endpoints, const fs::path& out_root) {
  Backend b;
  // The client is made at each call, so a failure appears as the error of the job that needed it.
  b.client = [] { return cache_dir(); };
  b.search = [osm = endpoints.osm](const http::HttpClient& client, const std::string& text) {
    return lindoveau::osm::nominatim_search(client, text, osm);
  };
  b.fetch_golf = [osm = endpoints.osm](const http::HttpClient& client, const OsmRef& ref,
                                       double margin_m) -> lindoveau::Result<lindoveau::osm::GolfOsm> {
    auto whole = lindoveau::build::fetch_whole_golf(client, ref, margin_m, osm);
    if (!whole) return std::unexpected(std::move(whole.error()));
    // Only the OpenStreetMap data is kept from the fetched result.
    return std::move(whole->osm);
  };
  b.build = [endpoints](const http::HttpClient& client, const lindoveau::build::BuildOptions& options) {
    return lindoveau::build::build_course(client, options, endpoints);
  };
  b.out_root = out_root;
  return b;
}

Backend default_backend() { return backend_with({}, config_dir() / "courses"); }

// Only the output folder, the golf and the course vary between builds; the other options are fixed
// here.
lindoveau::build::BuildOptions build_options(const fs::path& out_root, const OsmRef& golf,
                                             const std::optional<std::string>& course) {
  lindoveau::build::BuildOptions o;
  o.cell_size.reset();
  o.out_root = out_root;
  o.course = course;
  o.target = golf;
  o.ortho_m_per_px = 0.25;
  o.max_mesh_side = 700;
  o.margin_m = 80.0;
  o.reconstruct_holes = false;
  o.with_ortho = true;
  o.with_mesh = false;
  o.provider.reset();
  return o;
}

std::expected<std::vector<GolfCourse>, std::string> courses_of_golf(const lindoveau::osm::GolfOsm& golf,
                                                                    const OsmRef& ref) {
  const lindoveau::build::GolfReading reading = lindoveau::build::read_golf(golf, ref);
  // A missing golf outline is an error, while an outline without courses gives an empty list,
  // which receive_job reports as holes to be reconstructed.
  if (!reading.golf_area) return std::unexpected(std::string("emprise du golf introuvable"));
  std::vector<GolfCourse> out;
  for (const lindoveau::courses::OsmCourse& c : reading.courses) {
    out.push_back({lindoveau::courses::course_display_name(c), c.holes.size()});
  }
  return out;
}

// Returns the name found in the built package, which need not be the text passed as course.
std::expected<std::string, std::string> generate_course(const Backend& backend, const OsmRef& golf,
                                                        const std::optional<std::string>& course) {
  auto client = backend.client();
  if (!client) return std::unexpected(client.error().short_text());
  auto built = backend.build(*client, build_options(backend.out_root, golf, course));
  if (!built) return std::unexpected(told(backend, built.error()));
  return built->package.course.name;
}

// Every branch fills done.result, so a failure also ends in a SearchDone message and the status
// can be cleared.
void search_worker(const engine::Sender<JobMsg>& sender, const Backend& backend, const std::string& query) {
  SearchDone done;
  // A variable declared in an if stays in scope in its else branches, which is why the later ones
  // can use *client.
  if (auto client = backend.client(); !client) {
    done.result = std::unexpected(client.error().short_text());
  } else if (auto hits = backend.search(*client, query); !hits) {
    done.result = std::unexpected(told(backend, hits.error()));
  } else {
    done.result = std::move(*hits);
  }
  (void)sender.send(std::move(done));
}

void inspect_worker(const engine::Sender<JobMsg>& sender, const Backend& backend, const OsmRef& golf) {
  // The reference travels with the result, so receive_job knows which golf the list belongs to.
  InspectDone done{{}, golf};
  if (auto client = backend.client(); !client) {
    done.result = std::unexpected(client.error().short_text());
  } else if (auto fetched = backend.fetch_golf(*client, golf, golf_reading_margin_m); !fetched) {
    done.result = std::unexpected(told(backend, fetched.error()));
  } else {
    done.result = courses_of_golf(*fetched, golf);
  }
  (void)sender.send(std::move(done));
}

void build_worker(const engine::Sender<JobMsg>& sender, const Backend& backend, const OsmRef& golf,
                  const std::optional<std::string>& course) {
  // Must be alive while generate_course runs: it forwards the lines to the channel. The build
  // returns before BuildDone is sent, so that message comes last.
  const lindoveau::progress::ThreadSink lines(
      [&sender](std::string_view line) { (void)sender.send(Progress{std::string(line)}); });
  (void)sender.send(BuildDone{generate_course(backend, golf, course)});
}

bool start_search(GenState& state, const Backend& backend) {
  if (state.status) return false;
  engine::Sender<JobMsg> sender = begin_job(state, status_search);
  // The query is copied, so later edits of state.query do not reach the running search.
  spawn_detached([sender = std::move(sender), backend, query = state.query] {
    search_worker(sender, backend, query);
  });
  return true;
}

bool start_inspect(GenState& state, const Backend& backend, const OsmRef& golf) {
  if (state.status) return false;
  engine::Sender<JobMsg> sender = begin_job(state, status_inspect);
  spawn_detached([sender = std::move(sender), backend, golf] { inspect_worker(sender, backend, golf); });
  return true;
}

namespace {
// Shared by the two ways to start a build, which differ in the status text shown.
bool start_build_with(GenState& state, const Backend& backend, const OsmRef& golf,
                      const std::optional<std::string>& course, std::string_view status) {
  if (state.status) return false;
  engine::Sender<JobMsg> sender = begin_job(state, status);
  spawn_detached([sender = std::move(sender), backend, golf, course] {
    build_worker(sender, backend, golf, course);
  });
  return true;
}
}  // namespace

bool start_build(GenState& state, const Backend& backend, const OsmRef& golf,
                 const std::optional<std::string>& course) {
  return start_build_with(state, backend, golf, course, status_build);
}

std::expected<void, std::string> start_from_osm_ref(GenState& state, const Backend& backend,
                                                    std::string_view reference,
                                                    const std::optional<std::string>& course) {
  auto ref = lindoveau::osm::parse_ref(reference);
  // Both refusals come before any change to the state, and a bad reference is reported even while
  // a job runs.
  if (!ref) return std::unexpected("référence OpenStreetMap invalide : " + std::string(reference));
  if (state.status) return std::unexpected(std::string("une génération est déjà en cours"));
  start_build_with(state, backend, *ref, course, status_online_build);
  // Has to follow the start, because begin_job sets it to false.
  state.online_job = true;
  state.online_result.reset();
  return {};
}

std::optional<std::string> course_choice(std::string_view display_name) {
  // A name opening with a parenthesis counts as no choice: "(x)" gives none, "Nord" gives "Nord".
  if (display_name.starts_with('(')) return std::nullopt;
  return std::string(display_name);
}

// Handles at most one final message per call and returns at once when there is no job or nothing
// has arrived.
void receive_job(GenState& state) {
  if (!state.job) return;
  std::optional<JobMsg> msg = state.job->try_recv();
  // Takes all waiting progress lines and stops at the first other message or when the channel
  // gives none.
  for (; msg && std::holds_alternative<Progress>(*msg); msg = state.job->try_recv()) {
    state.progress.push_back(std::move(std::get<Progress>(*msg).line));
    // One line is added at a time, so dropping the oldest one is enough to keep the limit.
    if (state.progress.size() > kept_progress_lines) state.progress.erase(state.progress.begin());
  }
  if (!msg) return;
  // The job is closed before its result is looked at, so a failed one also frees the state for the
  // next start.
  state.job.reset();
  state.status.reset();
  // Reads the flag and clears it in one step; the local copy decides below whether online_result
  // is filled too.
  const bool online = std::exchange(state.online_job, false);
  const auto error = [&](const std::string& text) {
    state.message = "Erreur : " + text;
    if (online) state.online_result = state.message;
  };
  if (auto* search = std::get_if<SearchDone>(&*msg)) {
    // A failed search leaves the earlier hits and the inspected golf in place.
    if (!search->result) return error(search->result.error());
    const std::size_t n = search->result->size();
    state.message = n > 0 ? common::format("{} golf(s) trouvé(s).", n) : std::string("Aucun golf trouvé.");
    state.hits = std::move(*search->result);
    // The course list belonged to a golf of the previous search.
    state.golf_courses.clear();
    state.inspected.reset();
  } else if (auto* inspect = std::get_if<InspectDone>(&*msg)) {
    if (!inspect->result) return error(inspect->result.error());
    // Set even when the list is empty, since a golf without mapped holes can still be built.
    state.inspected = inspect->osm_ref;
    const std::size_t n = inspect->result->size();
    state.message = n > 0 ? common::format("{} parcours dans ce golf.", n)
                          : std::string("Pas de trous dans OpenStreetMap : ils seront reconstitués "
                                        "automatiquement.");
    state.golf_courses = std::move(*inspect->result);
  } else if (auto* build = std::get_if<BuildDone>(&*msg)) {
    if (!build->result) return error(build->result.error());
    state.message = "« " + *build->result + " » est prêt : il apparaît dans la liste des parcours.";
    // Set only after a successful build.
    state.rescan = true;
    if (online) state.online_result = state.message;
  }
}

}  // namespace quorvane::generate
