// What other peers send in an online round, as the session takes it from
// its relay connection: each input line is a relay message when it reads as
// one, else a game message from one of the two other members (in turn).
// The session is in a room with a round under way, so that the moves it
// queues are also played on the round.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/history/save.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/online/systems.hpp"
#include "quorvane/online/tests/net_test_util.hpp"

namespace online = quorvane::online;
using SM = relay::ServerMsg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  online::Net session;
  auto [out_tx, out_rx] = online::make_chan<std::string>();
  auto [in_tx, in_rx] = online::make_chan<online::RelayEvent>();
  session.link.emplace();
  session.link->tx = std::move(out_tx);
  session.link->socket = std::make_shared<online::SocketSlotState>();
  session.link->rx = std::make_shared<online::ChanReceiver<online::RelayEvent>>(std::move(in_rx));
  auto server = [&](SM::Kind k) { in_tx.send(online::RelayEvent{online::RelayEvent::Server{SM{std::move(k)}}}); };

  const online::StartMsg start = quorvane::testing::sample_start(2, {1, 3});
  auto round = quorvane::new_round(start.holes, start.game);
  if (!round) return 0;

  const std::vector<quorvane::PlayerSetup> players(1, start.game.players[0]);
  quorvane::Toasts toasts;
  in_tx.send(online::RelayEvent{online::RelayEvent::Connected{}});
  server(SM::Welcome{2});
  server(SM::Joined{"salon", 2, 1, {{1, "Hôte"}, {2, "Bea"}, {3, "Cid"}}});
  online::handle_incoming(session, players, toasts);
  session.game = online::OnlineGame::from_start(start);
  session.game->active = true;

  quorvane::ShotState state;
  quorvane::history::RoundLog log;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::size_t turn = 0; !input.empty() && session.link; ++turn) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (auto relay_line = SM::parse(line)) {
      server(std::move(relay_line->kind));
    } else {
      server(SM::Msg{turn % 2 == 0 ? 1u : 3u, std::string(line)});
    }
    online::handle_incoming(session, players, toasts);
    online::process_moves(session, *round, state, log, toasts, nullptr);
    state.flight.reset();
    (void)out_rx.drain();
  }
  return 0;
}
