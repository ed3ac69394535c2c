// The example of relay/README.md, kept compiling and running (copied from the
// README; only main is renamed).
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include "relay/server.hpp"

namespace readme {

int example_main() {
  auto address = relay::start_tcp("127.0.0.1:0");  // a game hosts on 7921; here any free port
  if (!address) return 1;
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket game(io);
  game.connect(*address);
  std::string in;
  auto next_line = [&] {
    const std::size_t n = boost::asio::read_until(game, boost::asio::dynamic_buffer(in), '\n');
    std::string line = in.substr(0, n - 1);
    in.erase(0, n);
    return line;
  };
  auto say = [&](const relay::ClientMsg& m) { boost::asio::write(game, boost::asio::buffer(m.to_json() + "\n")); };
  next_line();  // {"t":"welcome","id":1}
  say({relay::ClientMsg::Hello{"Léa\u200B"}});
  say({relay::ClientMsg::Create{" Salon ", std::nullopt, true}});
  auto joined = relay::ServerMsg::parse(next_line());
  return joined && joined->to_json() == R"({"t":"joined","room":"Salon","you":1,"host":1,"peers":[{"id":1,"name":"Léa"}]})" ? 0 : 1;
}

}  // namespace readme

TEST(RelayReadme, ExampleRunsToSuccess) { EXPECT_EQ(readme::example_main(), 0); }
