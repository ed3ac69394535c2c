// A guest's "Générer le parcours manquant" that fails, on the headless game:
// the online page shows the French reason in the very frame the job's answer
// is taken, and the address it failed on goes to the log only.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "lindoveau/tests/fixture_http.hpp"
#define QUORVANE_TEST_DATA QUORVANE_SOURCE_DIR "/lindoveau/tests/data"
#include "lindoveau/tests/golf_server.hpp"
#include "quorvane/app/tests/headless_game.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/menu/state.hpp"
#include "quorvane/online/page.hpp"
#include "quorvane/online/tests/net_test_util.hpp"
#include "quorvane/online/tests/online_test_util.hpp"

namespace quorvane::app {
namespace {

using lindoveau::testing::FixtureHttpServer;
using lindoveau::testing::FixtureRequest;
using lindoveau::testing::FixtureResponse;

struct Logged {
  std::mutex mutex;
  std::vector<std::string> lines;
};

TEST(OnlineGenerate, AFailedMissingCourseShowsItsFrenchReasonOnTheOnlinePage) {
  testing::ScratchDir home;
  ::setenv("HOME", home.path.string().c_str(), 1);
  ::unsetenv("APPDATA");
  auto app = testing::headless_game({});
  engine::World& w = app->world();

  // Every map service answers "busy".
  FixtureHttpServer busy([](const FixtureRequest&) {
    return FixtureResponse{503, "text/html", "<h1>503 Service Unavailable</h1>"};
  });
  lindoveau::build::ServiceEndpoints endpoints;
  for (auto& instance : endpoints.osm.overpass_instances) instance = busy.url("/interpreter");
  endpoints.osm.osm_api_base = busy.url("/api/0.6");
  generate::Backend backend = generate::backend_with(endpoints, home.path / "courses");
  backend.client = [] { return lindoveau::Result<lindoveau::http::HttpClient>(lindoveau::build::test_client()); };
  const auto logged = std::make_shared<Logged>();
  backend.log.set_sink([logged](const engine::LogRecord& r) {
    std::lock_guard lock(logged->mutex);
    logged->lines.push_back(r.message);
  });
  app->insert_resource(std::move(backend));

  // A guest of a room whose round is under way on a course this PC lacks.
  auto& net = w.resource_mut<online::Net>();
  const auto sent = testing::online_fake_link(net);
  net.connected = true;
  net.my_id = 2;
  net.host_id = 1;
  net.room = "salon";
  net.peers = {{1, "Alice"}, {2, "Bruno"}};
  online::StartMsg start = testing::sample_start(1);
  start.osm_ref = "way/1000";
  net.game = online::OnlineGame::from_start(start);
  w.resource_mut<menu::MenuState>().screen = menu::MenuScreen::Online;
  app->run_frames(2);

  // What the button does.
  online::generate_missing_clicked(w.resource_mut<online::Net>(), w.resource_mut<generate::GenState>(),
                                   w.resource<generate::Backend>());
  ASSERT_TRUE(w.resource<generate::GenState>().status.has_value());
  // Frames go on while the worker tries the services; the frame that takes
  // its answer also draws the page, which must already say why.
  for (int i = 0; i < 6000 && w.resource<generate::GenState>().status; ++i) {
    app->run_frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(w.resource<generate::GenState>().status.has_value()) << "la génération ne s'est pas terminée";
  const std::optional<std::string>& status = w.resource<online::Net>().status;
  const std::string server = "127.0.0.1:" + std::to_string(busy.port());
  ASSERT_TRUE(status.has_value()) << "l'échec n'est pas montré sur la page en ligne";
  EXPECT_EQ(*status, "Erreur : Le service " + server + " ne répond pas (erreur 503) : réessayez plus tard");
  for (const char* english : {"Service Unavailable", "HTTP", "http://", "/api/0.6"}) {
    EXPECT_EQ(status->find(english), std::string::npos) << english;
  }
  // Taken once: the page's later frames keep it as the status line.
  EXPECT_FALSE(w.resource<generate::GenState>().online_result.has_value());
  app->run_frames(2);
  EXPECT_EQ(w.resource<online::Net>().status, status);

  std::lock_guard lock(logged->mutex);
  ASSERT_FALSE(logged->lines.empty());
  EXPECT_NE(logged->lines.back().find(busy.url("/")), std::string::npos) << logged->lines.back();
  EXPECT_NE(logged->lines.back().find("HTTP 503 Service Unavailable"), std::string::npos) << logged->lines.back();
}

}  // namespace
}  // namespace quorvane::app
