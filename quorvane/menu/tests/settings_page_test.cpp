// The settings page's rules: tabs, keys, the launch-monitor status line and
// moving the server to a changed port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "quorvane/menu/settings_page.hpp"
#include "quorvane/menu/slider.hpp"
#include "quorvane/play/sources.hpp"

namespace quorvane::menu {
namespace {

TEST(SettingsPage, TabsAndKeys) {
  EXPECT_EQ(settings_tab_of(4), SettingsTab::Graphismes);
  EXPECT_EQ(settings_tab_of(9), SettingsTab::Realisme);  // a stale state
  EXPECT_EQ(settings_tabs()[5].title, "Écran & projecteur");
  EXPECT_EQ(settings_tabs()[6].icon, theme::Icon::Sensor);
  MenuNav nav;
  EXPECT_EQ(settings_tab_key(3, nav), std::nullopt);
  nav.down = true;
  EXPECT_EQ(settings_tab_key(3, nav), (MenuGoto{MenuScreen::Settings, 4}));
  EXPECT_EQ(settings_tab_key(6, nav), (MenuGoto{MenuScreen::Settings, 6}));  // stays on the last
  nav.up = true;  // Up wins
  EXPECT_EQ(settings_tab_key(3, nav), (MenuGoto{MenuScreen::Settings, 2}));
  EXPECT_EQ(settings_tab_key(0, nav), (MenuGoto{MenuScreen::Settings, 0}));

  EXPECT_EQ(putting_label(5), "Difficile");  // from an edited file, shown as the last entry
  EXPECT_EQ(putting_label(0), "Facile");
  EXPECT_EQ(travel_label(TravelMode::Cart), "En voiturette");
  EXPECT_EQ(verbatim_format("98 %"), "98 %%");
  EXPECT_DOUBLE_EQ(snap_to_step(10.26, 6.0, 0.5), 10.5);
  EXPECT_DOUBLE_EQ(snap_to_step(2.4, 0.0, 1.0), 2.0);
}

TEST(SettingsPage, SensorStatusAndDevice) {
  Oc oc;
  EXPECT_EQ(sensor_status(oc).text, "Désactivé");
  EXPECT_FALSE(sensor_status(oc).colour.has_value());
  oc.last_error = "127.0.0.1:921 : adresse déjà utilisée";
  EXPECT_EQ(sensor_status(oc).text, "Indisponible : 127.0.0.1:921 : adresse déjà utilisée");
  EXPECT_EQ(sensor_status(oc).colour, theme::error);

  EXPECT_EQ(device_line(oc), std::nullopt);
  oc.device = "Capteur X";
  EXPECT_EQ(device_line(oc), "Dernier appareil : Capteur X");
  oc.ready = false;
  EXPECT_EQ(device_line(oc), "Dernier appareil : Capteur X — pas prêt");
  oc.ready = true;
  EXPECT_EQ(device_line(oc), "Dernier appareil : Capteur X — prêt");
}

// A TCP connection to the port on this machine (closed when it goes).
struct Client {
  int fd = -1;
  explicit Client(std::uint16_t port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~Client() {
    if (fd >= 0) ::close(fd);
  }
  bool connected() const { return fd >= 0; }
};

std::size_t wait_clients(const Oc& oc, std::size_t n) {
  for (int i = 0; i < 400 && oc.server->client_count() != n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return oc.server->client_count();
}

// A changed port moves the server when the page is left; the status line
// follows, and turns green with the first client on the new port.
TEST(SettingsPage, PortChangeRestartsTheServer) {
  auto first = openconnect::Server::start("127.0.0.1:0");
  ASSERT_TRUE(first.has_value()) << first.error();
  Oc oc;
  oc.server.emplace(std::move(*first));
  Settings settings;
  settings.port = oc.server->local_address().port;
  MenuState state;
  remember_port(state, settings);
  ASSERT_TRUE(apply_port_change(state, settings, oc).has_value());  // unchanged: nothing happens
  const std::uint16_t old_port = oc.server->local_address().port;
  EXPECT_EQ(sensor_status(oc).colour, theme::text_light);

  // Another free port: find one, let it go, and ask for it.
  std::uint16_t wanted = 0;
  {
    auto probe = openconnect::Server::start("127.0.0.1:0");
    ASSERT_TRUE(probe.has_value());
    wanted = probe->local_address().port;
  }
  settings.port = wanted;
  ASSERT_TRUE(apply_port_change(state, settings, oc).has_value());
  ASSERT_TRUE(oc.server.has_value());
  EXPECT_EQ(oc.server->local_address().port, wanted);
  EXPECT_EQ(sensor_status(oc).text,
            "En écoute sur 127.0.0.1:" + std::to_string(wanted) + " — 0 capteur(s) connecté(s)");
  Client client(wanted);
  ASSERT_TRUE(client.connected());
  ASSERT_EQ(wait_clients(oc, 1), 1u);
  EXPECT_EQ(sensor_status(oc).colour, theme::green);
  EXPECT_FALSE(Client(old_port).connected());  // the old one is gone

  // A port taken by someone else: the running server stays, the page says why.
  auto squatter = openconnect::Server::start("127.0.0.1:0");
  ASSERT_TRUE(squatter.has_value());
  settings.port = squatter->local_address().port;
  const auto refused = apply_port_change(state, settings, oc);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("Port " + std::to_string(settings.port) + " indisponible")) << refused.error();
  EXPECT_NE(refused.error().find("Adresse déjà utilisée : le port " + std::to_string(settings.port) +
                                 " est pris par un autre programme"),
            std::string::npos)
      << refused.error();
  EXPECT_EQ(oc.server->local_address().port, wanted);
  EXPECT_EQ(oc.server->client_count(), 1u);
}

}  // namespace
}  // namespace quorvane::menu
