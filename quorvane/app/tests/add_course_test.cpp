// The add-course page generating a real course against local fixture
// servers (recorded OpenStreetMap golf, elevation, canopy and photo
// services), on the headless engine: every frame drains the job, whatever
// page is shown, shows the build's progress lines, and the new course is in
// the library without a restart; a failing build shows its French error and
// leaves no folder behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#define QUORVANE_TEST_DATA QUORVANE_SOURCE_DIR "/lindoveau/tests/data"
#include "lindoveau/tests/golf_server.hpp"
#include "quorvane/app/build.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/menu/add_course.hpp"
#include "quorvane/menu/library.hpp"
#include "quorvane/menu/state.hpp"

namespace quorvane::app {
namespace {

namespace fs = std::filesystem;
using lindoveau::build::GolfServer;

struct AddCourse : ::testing::Test {
  testing::ScratchDir home;
  GolfServer golf{lindoveau::build::read_fixture("golf_two_courses.json")};
  std::unique_ptr<engine::App> app;

  fs::path courses() const { return home.path / ".config" / "quorvane" / "courses"; }

  void SetUp() override {
    ::setenv("HOME", home.path.string().c_str(), 1);
    ::unsetenv("APPDATA");
    const auto scan = scan_command_line(std::vector<std::string>{});
    auto no_env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    auto prepared = prepare_startup(scan.options, no_env, std::nullopt, [] { return Config{}; });
    auto startup = std::get<Startup>(std::move(prepared));
    startup.config.settings.port = 0;
    app = std::make_unique<engine::App>();
    build_app(*app, std::move(startup), AppPlatform::Headless, no_env);
    // The game's generation against the fixture services, at coarse cells so
    // that a build takes a few seconds.
    generate::Backend backend = generate::backend_with(golf.endpoints(), courses());
    backend.client = [] { return lindoveau::Result<lindoveau::http::HttpClient>(lindoveau::build::test_client()); };
    backend.search = [](const lindoveau::http::HttpClient&, const std::string&)
        -> lindoveau::Result<std::vector<generate::GolfHit>> {
      generate::GolfHit hit;
      hit.name = hit.display_name = "Golf du Lac, France";
      hit.osm_ref = {lindoveau::osm::OsmKind::Way, 1000};
      return std::vector<generate::GolfHit>{hit};
    };
    backend.build = [endpoints = golf.endpoints()](const lindoveau::http::HttpClient& client,
                                                   lindoveau::build::BuildOptions o) {
      o.cell_size = 4.0;
      o.ortho_m_per_px = 4.0;
      o.provider = lindoveau::fetch::Provider::Ign;
      return lindoveau::build::build_course(client, o, endpoints);
    };
    app->insert_resource(std::move(backend));
    app->insert_resource(engine::TimeUpdate::fixed(0.05));
    app->run_frames(3);
    auto& menu = w().resource_mut<menu::MenuState>();
    menu.screen = menu::MenuScreen::AddCourse;
    app->run_frames(2);
  }

  engine::World& w() { return app->world(); }
  generate::GenState& gen() { return w().resource_mut<generate::GenState>(); }

  // Runs menu frames until the job has answered (bounded); counts them.
  std::size_t until_done() {
    std::size_t frames = 0;
    for (; frames < 3000 && gen().status; ++frames) {
      app->run_frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(gen().status.has_value()) << "la génération ne s'est pas terminée";
    return frames;
  }

  void ask(menu::GenerationAsk a) {
    menu::apply_generation_ask(gen(), w().resource<generate::Backend>(), a);
  }
};

TEST_F(AddCourse, SearchReadBuildAndFindTheCourseInTheLibrary) {
  gen().query = "  Lac ";
  ask({.search = true});
  EXPECT_EQ(gen().query, "  Lac ");  // the field keeps what was typed
  until_done();
  EXPECT_EQ(gen().message, "1 golf(s) trouvé(s).");
  ask({.pick = gen().hits.front().osm_ref});
  until_done();
  ASSERT_EQ(gen().golf_courses.size(), 2u) << gen().message.value_or("");
  EXPECT_EQ(gen().message, "2 parcours dans ce golf.");

  const std::size_t before = w().resource<menu::library::Library>().entries.size();
  ask({.build = generate::course_choice(gen().golf_courses.front().name)});
  ASSERT_TRUE(gen().status.has_value());
  bool saw_progress = false;
  std::size_t frames = 0;
  for (; frames < 3000 && gen().status; ++frames) {
    app->run_frames(1);  // a frame never waits for the build
    saw_progress = saw_progress || !gen().progress.empty();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(gen().status.has_value());
  EXPECT_GT(frames, 5u);
  EXPECT_TRUE(saw_progress) << "aucune ligne de progression affichée";
  ASSERT_TRUE(gen().message->ends_with("» est prêt : il apparaît dans la liste des parcours.")) << *gen().message;
  app->run_frames(2);  // the next menu frame rescans
  const auto& lib = w().resource<menu::library::Library>();
  ASSERT_EQ(lib.entries.size(), before + 1);
  EXPECT_TRUE(std::any_of(lib.entries.begin(), lib.entries.end(),
                          [](const auto& e) { return e.name == "Golf du Lac — Championnat"; }));
  for (const auto& entry : fs::directory_iterator(courses())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

// A build asked for an online round is collected while another page is
// shown: the spinner ends, later jobs are accepted and the course is listed.
TEST_F(AddCourse, ABuildStartedFromTheOnlinePageIsCollectedOnAnyPage) {
  w().resource_mut<menu::MenuState>().screen = menu::MenuScreen::Online;
  app->run_frames(1);
  const std::size_t before = w().resource<menu::library::Library>().entries.size();
  ASSERT_TRUE(generate::start_from_osm_ref(gen(), w().resource<generate::Backend>(), "way/1000", std::nullopt));
  w().resource_mut<menu::MenuState>().screen = menu::MenuScreen::Home;
  until_done();
  ASSERT_TRUE(gen().message.has_value());
  EXPECT_TRUE(gen().message->ends_with("» est prêt : il apparaît dans la liste des parcours.")) << *gen().message;
  app->run_frames(2);
  EXPECT_EQ(w().resource<menu::library::Library>().entries.size(), before + 1);
  gen().query = "Lac";
  ask({.search = true});
  EXPECT_TRUE(gen().status.has_value()) << "une nouvelle recherche est refusée";
}

TEST_F(AddCourse, AFailingBuildShowsItsErrorAndLeavesNoFolder) {
  golf.ortho_fails = true;  // the build fails half-way, its folder staged
  gen().inspected = lindoveau::osm::OsmRef{lindoveau::osm::OsmKind::Way, 1000};
  ask({.build = std::optional<std::string>()});
  until_done();
  ASSERT_TRUE(gen().message.has_value());
  EXPECT_TRUE(gen().message->starts_with("Erreur : ")) << *gen().message;
  std::error_code ec;
  EXPECT_TRUE(!fs::exists(courses(), ec) || fs::is_empty(courses(), ec)) << "dossier laissé après l'échec";
  EXPECT_TRUE(w().resource<menu::library::Library>().broken.empty());
}

}  // namespace
}  // namespace quorvane::app
