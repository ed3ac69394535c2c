// The example of openconnect/README.md, kept compiling and running (copied from the
// README; only main is renamed).
#include <gtest/gtest.h>

#include <thread>

#include <boost/asio.hpp>

#include "openconnect/server.hpp"

namespace readme {

int example_main() {
  auto server = openconnect::Server::start("127.0.0.1:0");  // the game listens on 921
  if (!server) return 1;
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket monitor(io);
  monitor.connect({boost::asio::ip::make_address("127.0.0.1"), server->local_address().port});
  boost::asio::write(monitor, boost::asio::buffer(std::string(
      R"({"DeviceID":"Radar","Units":"Yards","BallData":{"Speed":150.2,"VLA":12.5,"HLA":-1.5,"TotalSpin":3200}})")));
  std::string reply(51, '\0');
  boost::asio::read(monitor, boost::asio::buffer(reply));  // {"Code":200,"Message":"Shot received successfully"}
  for (int frame = 0; frame < 200; ++frame) {  // the game's frames, each draining what came
    for (const openconnect::Event& e : server->poll_events()) {
      if (const auto* shot = std::get_if<openconnect::Event::Shot>(&e.value)) return shot->message.ball->Speed == 150.2 ? 0 : 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 1;
}

}  // namespace readme

TEST(OpenConnectReadme, ExampleRunsToSuccess) { EXPECT_EQ(readme::example_main(), 0); }
