/*
 * Checks the job functions end to end: starting a job, running its worker and draining its answer
 * into `GenState`. Most tests use a backend of plain lambdas, so a job answers without network;
 * the last one runs the generator's own search against an unresolvable name, a closed port and a
 * server that answers 503. A test starts a job, calls `receive_job` until `status` is empty again,
 * then reads `message` and the lists. Only the test's thread touches the state, so whatever a
 * start function sets can be checked before the answer is drained.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "lindoveau/progress.hpp"
#include "lindoveau/tests/fixture_http.hpp"
#include "quorvane/generate/generate.hpp"
#include "quorvane/online/tests/closed_port.hpp"

namespace quorvane::generate {
namespace {

namespace http = lindoveau::http;
using lindoveau::osm::OsmKind;

// A backend that answers at once, without network.
Backend fake_backend() {
  // The input picks the outcome: the search text "panne" fails, "rien" finds nothing, other text
  // gives two hits; the course "casse" makes the build fail.
  Backend b;
  b.client = [] { return lindoveau::Result<http::HttpClient>(http::HttpClient{}); };
  b.search = [](const http::HttpClient&, const std::string& text)
      -> lindoveau::Result<std::vector<GolfHit>> {
    // The short text comes first and its cause second; the search test expects both in the
    // message, joined by ": ".
    if (text == "panne") return lindoveau::fail("Nominatim injoignable", lindoveau::Error("délai dépassé"));
    if (text == "rien") return std::vector<GolfHit>{};
    GolfHit hit;
    hit.name = "Golf de " + text;
    hit.osm_ref = {OsmKind::Way, 42};
    // The same hit is returned twice on purpose: the expected count of 2 shows that duplicates are
    // not merged.
    return std::vector<GolfHit>{hit, hit};
  };
  b.fetch_golf = [](const http::HttpClient&, const OsmRef&, double margin)
      -> lindoveau::Result<lindoveau::osm::GolfOsm> {
    // An inspection asks for a margin of 150 m, whereas `build_options` sets 80 m. This check runs
    // on the worker's thread.
    EXPECT_EQ(margin, 150.0);
    // The read itself succeeds, so the error that the inspection test expects comes from listing
    // the courses.
    return lindoveau::osm::GolfOsm{};  // no outline among the features
  };
  b.build = [](const http::HttpClient&, const lindoveau::build::BuildOptions& o)
      -> lindoveau::Result<lindoveau::build::BuildOutput> {
    if (o.course == "casse") return lindoveau::fail("relief indisponible", lindoveau::Error("HTTP 503"));
    lindoveau::build::BuildOutput out;
    // With no course chosen, the built name is "Golf entier", which is how the online request's
    // test recognises a whole-golf build.
    out.package.course.name = o.course.value_or("Golf entier");
    return out;
  };
  b.out_root = std::filesystem::temp_directory_path() / "quorvane-courses";
  return b;
}

// Polls like the add-course page until the job has answered (bounded).
void wait_job(GenState& state) {
  // Gives up after 2000 polls of 2 ms, so after at least 4 seconds. With no job running it returns
  // at once.
  for (int i = 0; i < 2000 && state.status; ++i) {
    receive_job(state);
    if (state.status) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A fatal assertion leaves only this helper; the calling test goes on to its own checks.
  ASSERT_FALSE(state.status.has_value());
  // The channel must go together with the status, because `drain_job` keeps calling `receive_job`
  // while `job` is set.
  ASSERT_FALSE(state.job.has_value());
}

// Pins the options the game builds with, so that a changed value shows up here; no thread or
// service is involved.
TEST(GenerateJobs, BuildOptions) {
  const auto o = build_options("/data/courses", {OsmKind::Relation, 7}, std::string("Rouge"));
  EXPECT_FALSE(o.cell_size.has_value());
  EXPECT_EQ(o.out_root, std::filesystem::path("/data/courses"));
  EXPECT_EQ(o.course, "Rouge");
  ASSERT_TRUE(std::holds_alternative<OsmRef>(o.target));
  EXPECT_EQ(std::get<OsmRef>(o.target), (OsmRef{OsmKind::Relation, 7}));
  EXPECT_EQ(o.ortho_m_per_px, 0.25);
  EXPECT_EQ(o.max_mesh_side, 700u);
  EXPECT_EQ(o.margin_m, 80.0);
  EXPECT_FALSE(o.reconstruct_holes);
  EXPECT_TRUE(o.with_ortho);
  EXPECT_FALSE(o.with_mesh);
  EXPECT_FALSE(o.provider.has_value());

  EXPECT_EQ(course_choice("Parcours Rouge"), "Parcours Rouge");
  // The label shown for an unnamed course must become "no choice", or the build would look for a
  // course really called that.
  EXPECT_EQ(course_choice("(sans nom)"), std::nullopt);
}

TEST(GenerateJobs, SearchResultsAndErrors) {
  const Backend backend = fake_backend();
  GenState state;
  state.query = "Arcachon";
  // Leftovers of an earlier inspection, seeded so that the checks after the search can show that
  // they are dropped.
  state.golf_courses = {{"Old", 18}};
  state.inspected = OsmRef{OsmKind::Way, 1};
  ASSERT_TRUE(start_search(state, backend));
  EXPECT_EQ(state.status, std::string(status_search));
  // This holds even if the worker has already answered: the state stays busy until `receive_job`
  // takes the answer.
  EXPECT_FALSE(start_inspect(state, backend, {OsmKind::Way, 42}));  // busy
  EXPECT_FALSE(start_search(state, backend));
  wait_job(state);
  EXPECT_EQ(state.message, "2 golf(s) trouvé(s).");
  ASSERT_EQ(state.hits.size(), 2u);
  EXPECT_EQ(state.hits[0].name, "Golf de Arcachon");
  EXPECT_TRUE(state.golf_courses.empty());
  EXPECT_FALSE(state.inspected.has_value());

  state.query = "rien";
  ASSERT_TRUE(start_search(state, backend));
  wait_job(state);
  EXPECT_EQ(state.message, "Aucun golf trouvé.");
  EXPECT_TRUE(state.hits.empty());

  // The previous search left the list empty. One blank hit is added so that a kept list can be
  // told from a cleared one.
  state.hits.resize(1);
  state.query = "panne";
  ASSERT_TRUE(start_search(state, backend));
  EXPECT_FALSE(state.message.has_value());  // cleared on start
  wait_job(state);
  EXPECT_EQ(state.message, "Erreur : Nominatim injoignable: délai dépassé");
  EXPECT_EQ(state.hits.size(), 1u);  // kept on error
}

TEST(GenerateJobs, InspectWithoutOutline) {
  GenState state;
  // The reference is valid and the fetch works, but the golf has no outline; `inspected` must stay
  // unset because no course list was obtained.
  ASSERT_TRUE(start_inspect(state, fake_backend(), {OsmKind::Way, 42}));
  EXPECT_EQ(state.status, std::string(status_inspect));
  wait_job(state);
  EXPECT_EQ(state.message, "Erreur : emprise du golf introuvable");
  EXPECT_FALSE(state.inspected.has_value());
}

TEST(GenerateJobs, InspectMessages) {
  // The drain step alone, fed by hand.
  GenState state;
  auto [tx, rx] = engine::channel<JobMsg>();
  state.job.emplace(std::move(rx));
  // The status is set by hand as a start function would do; its text does not matter, only its
  // presence.
  state.status = "x";
  receive_job(state);  // nothing yet
  EXPECT_TRUE(state.status.has_value());
  // An empty list is a successful answer, not an error: the golf still becomes the inspected one,
  // with a message about the missing holes.
  tx.send(InspectDone{std::vector<GolfCourse>{}, {OsmKind::Way, 5}});
  receive_job(state);
  EXPECT_EQ(state.message, "Pas de trous dans OpenStreetMap : ils seront reconstitués automatiquement.");
  EXPECT_EQ(state.inspected, (OsmRef{OsmKind::Way, 5}));

  // One answer ends a job, so the second answer needs its own channel and status.
  auto [tx2, rx2] = engine::channel<JobMsg>();
  state.job.emplace(std::move(rx2));
  state.status = "x";
  tx2.send(InspectDone{std::vector<GolfCourse>{{"Rouge", 18}, {"Bleu", 9}}, {OsmKind::Relation, 6}});
  receive_job(state);
  EXPECT_EQ(state.message, "2 parcours dans ce golf.");
  EXPECT_EQ(state.golf_courses.size(), 2u);
  EXPECT_EQ(state.inspected, (OsmRef{OsmKind::Relation, 6}));
  EXPECT_FALSE(state.status.has_value());
}

TEST(GenerateJobs, BuildAndOnlineRequest) {
  const Backend backend = fake_backend();
  GenState state;
  ASSERT_TRUE(start_build(state, backend, {OsmKind::Way, 42}, std::string("Rouge")));
  EXPECT_EQ(state.status, std::string(status_build));
  wait_job(state);
  EXPECT_EQ(state.message, "« Rouge » est prêt : il apparaît dans la liste des parcours.");
  EXPECT_TRUE(state.rescan);

  // Reset by hand, since a flag left from the first build would hide whether the failed one sets
  // it.
  state.rescan = false;
  ASSERT_TRUE(start_build(state, backend, {OsmKind::Way, 42}, std::string("casse")));
  wait_job(state);
  EXPECT_EQ(state.message, "Erreur : relief indisponible: HTTP 503");
  EXPECT_FALSE(state.rescan);

  // The reference is refused before any job starts, so the error is returned directly and the
  // status stays empty.
  auto bad = start_from_osm_ref(state, backend, "chemin/12", std::nullopt);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "référence OpenStreetMap invalide : chemin/12");
  EXPECT_FALSE(state.status.has_value());

  ASSERT_TRUE(start_from_osm_ref(state, backend, "way/42", std::nullopt).has_value());
  EXPECT_EQ(state.status, std::string(status_online_build));
  // The refusal comes back as an error text and leaves the running build alone; its answer is
  // still collected below.
  auto busy = start_from_osm_ref(state, backend, "w43", std::nullopt);
  ASSERT_FALSE(busy.has_value());
  EXPECT_EQ(busy.error(), "une génération est déjà en cours");
  wait_job(state);
  EXPECT_EQ(state.message, "« Golf entier » est prêt : il apparaît dans la liste des parcours.");
}

// The build's progress lines reach the page through the job's channel; only
// the newest ones are kept, and a new job starts with none.
TEST(GenerateJobs, BuildProgressLines) {
  Backend backend = fake_backend();
  backend.build = [](const http::HttpClient&, const lindoveau::build::BuildOptions&)
      -> lindoveau::Result<lindoveau::build::BuildOutput> {
    // These lines are written on the worker's thread while the build runs, and reach the state
    // only through `receive_job`.
    for (int i = 0; i < 8; ++i) lindoveau::progress::write_line("étape " + std::to_string(i));
    lindoveau::build::BuildOutput out;
    out.package.course.name = "Lac";
    return out;
  };
  GenState state;
  // A line left by an earlier build, which the start must remove.
  state.progress = {"ancienne"};
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(start_build(state, backend, {OsmKind::Way, 42}, std::nullopt));
  // Checked before the first `receive_job`, so no line of the new build can have arrived yet,
  // however fast the worker is.
  EXPECT_TRUE(state.progress.empty());
  wait_job(state);
  // Read only after the job has answered, when the build has written all its lines.
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("étape 7"), std::string::npos);  // still on the error stream too
  // Eight lines are written and `kept_progress_lines` is 6, so "étape 0" and "étape 1" are dropped
  // and the order is kept.
  EXPECT_EQ(state.progress, (std::vector<std::string>{"étape 2", "étape 3", "étape 4", "étape 5", "étape 6", "étape 7"}));
  EXPECT_EQ(state.message, "« Lac » est prêt : il apparaît dans la liste des parcours.");
}

TEST(GenerateJobs, ClientFailureIsPlainText) {
  Backend backend = fake_backend();
  backend.client = [] {
    return lindoveau::Result<http::HttpClient>(
        lindoveau::fail("dossier de cache impossible", lindoveau::Error("lecture seule")));
  };
  // Called directly, so it runs on the test's thread without a channel or a status.
  auto r = generate_course(backend, {OsmKind::Way, 1}, std::nullopt);
  ASSERT_FALSE(r.has_value());
  // Only the outer text is returned here; the cause "lecture seule" is left out, unlike in the
  // search and build failures above.
  EXPECT_EQ(r.error(), "dossier de cache impossible");
}

}  // namespace
}  // namespace quorvane::generate

namespace quorvane::generate {
namespace {

// A square golf outline with two numbered hole lines inside it.
lindoveau::osm::GolfOsm small_golf() {
  lindoveau::osm::GolfOsm g;
  auto& d = g.doc;
  d.nodes = {{1, {45.000, 1.000}}, {2, {45.000, 1.010}}, {3, {45.010, 1.010}}, {4, {45.010, 1.000}},
             {5, {45.002, 1.002}}, {6, {45.004, 1.004}}, {7, {45.005, 1.005}}, {8, {45.007, 1.007}}};
  // The outline repeats node 1 at its end to close the ring; the nodes of both holes lie strictly
  // within its limits.
  d.ways[100] = {{1, 2, 3, 4, 1}, {{"leisure", "golf_course"}, {"name", "Golf test"}}};
  d.ways[101] = {{5, 6}, {{"golf", "hole"}, {"ref", "1"}, {"par", "4"}}};
  d.ways[102] = {{7, 8}, {{"golf", "hole"}, {"ref", "2"}, {"par", "3"}}};
  g.bounds = {45.0, 1.0, 45.01, 1.01};
  return g;
}

TEST(GenerateJobs, CoursesOfGolf) {
  const auto golf = small_golf();
  auto courses = courses_of_golf(golf, {OsmKind::Way, 100});
  ASSERT_TRUE(courses.has_value()) << courses.error();
  ASSERT_EQ(courses->size(), 1u);
  EXPECT_EQ((*courses)[0].holes, 2u);
  EXPECT_EQ((*courses)[0].name, "Golf test");  // no course name: the club's

  // The number exists, but as a way: a reference matches on its kind as well as its number.
  auto missing = courses_of_golf(golf, {OsmKind::Relation, 100});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "emprise du golf introuvable");
}

// The example of quorvane/generate/README.md (copied from it).
std::vector<std::string> course_lines(GenState& state, const Backend& backend, const OsmRef& golf) {
  namespace generate = quorvane::generate;
  // Called every frame, yet it starts one inspection: `status` blocks a second start while the job
  // runs, and `inspected` does so once the list has arrived.
  if (!state.inspected && !state.status) generate::start_inspect(state, backend, golf);
  generate::receive_job(state);  // never waits
  std::vector<std::string> lines;
  for (const generate::GolfCourse& c : state.golf_courses) lines.push_back(c.name + " (" + std::to_string(c.holes) + " trous)");
  return lines;
}

TEST(GenerateJobs, ReadmeExampleListsTheCoursesOverFrames) {
  Backend backend = fake_backend();
  backend.fetch_golf = [](const http::HttpClient&, const OsmRef&, double) -> lindoveau::Result<lindoveau::osm::GolfOsm> {
    return small_golf();
  };
  GenState state;
  std::vector<std::string> lines;
  // Each turn stands for one frame. The first ones normally return no line, as the worker has not
  // answered yet.
  for (int frame = 0; frame < 2000 && lines.empty(); ++frame) {
    lines = course_lines(state, backend, {OsmKind::Way, 100});
    if (lines.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(lines, std::vector<std::string>{"Golf test (2 trous)"});
}

}  // namespace
}  // namespace quorvane::generate

namespace quorvane::generate {
namespace {

// What a worker logged. The worker is detached and may still log after the
// test gave up on it, so the sink owns its lines rather than pointing into
// the test's stack.
struct LoggedLines {
  // The sink writes from the worker's thread while the test reads from its own, so both take this
  // lock.
  std::mutex mutex;
  std::vector<std::string> lines;
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    // The copy is made before the lock is released, so the caller can read it freely.
    return lines;
  }
};

TEST(GenerateJobs, FailingSearchServiceIsToldInFrenchAndTheAddressLogged) {
  const quorvane::testing::ClosedPort closed;
  const std::string refused_host = closed.address();
  lindoveau::testing::FixtureHttpServer busy([](const lindoveau::testing::FixtureRequest&) {
    return lindoveau::testing::FixtureResponse{503, "text/html", "<h1>Service Unavailable</h1>"};
  });
  const std::string busy_host = "127.0.0.1:" + std::to_string(busy.port());
  struct Case {
    std::string base;
    std::string shown;
  };
  // ".invalid" names never resolve, with or without a connection.
  const Case cases[] = {
      {"http://golfs.quorvane.invalid", "Pas de connexion Internet : le serveur golfs.quorvane.invalid est injoignable"},
      {"http://" + refused_host, "Connexion refusée : le serveur " + refused_host + " n'accepte pas la connexion"},
      {busy.url(""), "Le service " + busy_host + " ne répond pas (erreur 503) : réessayez plus tard"},
  };
  for (const Case& c : cases) {
    lindoveau::osm::OsmEndpoints osm;
    osm.nominatim_base = c.base;
    Backend backend = backend_with({osm, {}}, std::filesystem::temp_directory_path());
    // Only the client is replaced; the search stays the generator's own. The empty sleep removes
    // the waits between attempts.
    backend.client = [] {
      http::HttpOptions options;
      options.sleep = [](std::chrono::milliseconds) {};
      // Long enough for a name server that drops a query and answers
      // only after its retry.
      options.connect_timeout = std::chrono::seconds(30);
      return http::http_client(std::nullopt, options);
    };
    const auto logged = std::make_shared<LoggedLines>();
    backend.log.set_sink([logged](const engine::LogRecord& r) {
      std::lock_guard lock(logged->mutex);
      logged->lines.push_back(r.target + " " + r.message);
    });
    GenState state;
    state.query = "Arcachon";
    ASSERT_TRUE(start_search(state, backend));
    // Three attempts, each of which may wait for a slow name server.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (state.status && std::chrono::steady_clock::now() < deadline) {
      receive_job(state);
      if (state.status) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(state.status.has_value());
    EXPECT_EQ(state.message, "Erreur : " + c.shown);
    const std::vector<std::string> lines = logged->taken();
    // One line for the whole job, even though the request is attempted several times.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("quorvane::generate"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.base + "/search?"), std::string::npos) << lines[0];  // the URL stays in the log
  }
}

}  // namespace
}  // namespace quorvane::generate
