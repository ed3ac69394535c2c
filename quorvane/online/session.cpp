/*
 * Runs this game's side of a relay connection: opening and closing the link, entering and leaving
 * rooms, and sending rosters, chat and shots. Outgoing messages become JSON lines that pass
 * through send_line into the link's queue, which the connection thread empties, while events come
 * back on a second queue. The session and that thread also share a socket slot, through which
 * closing the link wakes a blocked read before the thread is joined.
 */
#include "quorvane/online/session.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "common/format.hpp"
#include "common/unicode_space.hpp"
#include "quorvane/online/bounds.hpp"
#include "quorvane/online/client.hpp"
#include "quorvane/online/shot.hpp"
#include "quorvane/online/text.hpp"

namespace quorvane::online {

SocketSlotState::~SocketSlotState() {
  if (fd >= 0) ::close(fd);
}

// The slot owns the handle it is given. If the session was stopped while the thread was still
// connecting, the new socket is shut down at once, so a read on it ends instead of blocking the
// join.
void SocketSlotState::store(int new_fd) {
  std::lock_guard lock(mutex);
  if (fd >= 0) ::close(fd);
  fd = new_fd;
  if (stopped && fd >= 0) (void)::shutdown(fd, SHUT_RDWR);
}

void SocketSlotState::shutdown_both() {
  std::lock_guard lock(mutex);
  // Set even when no socket is stored yet, so that a later store or a call to stopping still sees
  // the stop.
  stopped = true;
  if (fd >= 0) (void)::shutdown(fd, SHUT_RDWR);
}

bool SocketSlotState::stopping() {
  std::lock_guard lock(mutex);
  return stopped;
}

LinkThread::LinkThread(std::thread thread, SocketSlot slot) : thread_(std::move(thread)), slot_(std::move(slot)) {}

LinkThread& LinkThread::operator=(LinkThread&& other) noexcept {
  if (this != &other) {
    // The old thread has to be joined first: assigning over a joinable std::thread ends the
    // program.
    stop();
    thread_ = std::move(other.thread_);
    slot_ = std::move(other.slot_);
  }
  return *this;
}

LinkThread::~LinkThread() { stop(); }

void LinkThread::stop() {
  // A default-made or moved-from object holds no thread, so there is nothing to wake or join.
  if (!thread_.joinable()) return;
  // The shutdown must come before the join, or a thread blocked in a read could keep the join
  // waiting.
  if (slot_) slot_->shutdown_both();
  thread_.join();
}

OnlineGame OnlineGame::from_start(StartMsg start, std::vector<LogEntry> log) {
  OnlineGame g;
  // Copied before the next line moves the start record away.
  g.owners = start.owners;
  g.start = std::move(start);
  g.log = std::move(log);
  g.confirmed = true;
  return g;
}

// Three conditions must all hold. With the limit at 8, a sender with 7 refusals is still heard; at
// 8 it is ignored, unless it owns a player or made the last accepted move.
bool OnlineGame::ignores(PeerId sender) const {
  const auto it = refused.find(sender);
  if (it == refused.end() || it->second < max_refused_moves) return false;
  // Counts differ from game to game (a late joiner starts with none): they
  // only silence moves that the move rules refuse on every game anyway.
  return std::find(owners.begin(), owners.end(), sender) == owners.end() && last_mover != sender;
}

// The old link is fully closed and its thread joined before the new one starts. The function
// returns without waiting for the connection; the outcome arrives later as events on rx.
void connect(Net& net, std::string_view address) {
  disconnect(net);
  const std::string trimmed(common::trim(address));
  auto [out_tx, out_rx] = make_chan<std::string>();
  auto [in_tx, in_rx] = make_chan<RelayEvent>();
  auto slot = std::make_shared<SocketSlotState>();
  RelayLink link;
  // The same slot goes to the running thread, to its LinkThread and, below, to the link, so it
  // lives until the last of them lets go.
  link.thread = LinkThread(start_connection_thread(trimmed, std::move(in_tx), std::move(out_rx), slot), slot);
  link.tx = std::move(out_tx);
  link.socket = std::move(slot);
  link.rx = std::make_shared<ChanReceiver<RelayEvent>>(std::move(in_rx));
  net.link = std::move(link);
  net.status = common::format("connexion à {}…", trimmed);
}

void disconnect(Net& net) {
  if (net.link) {
    // Wakes the thread before the link's members are destroyed. They go in reverse order, so tx is
    // gone by the time LinkThread joins.
    if (net.link->socket) net.link->socket->shutdown_both();
    net.link.reset();
  }
  net.connected = false;
  clear_room(net);
}

// Typed inputs, the chat and the room list are kept, so the player can go straight on to another
// room.
void clear_room(Net& net) {
  net.room.reset();
  net.peers.clear();
  net.remote_players.clear();
  net.protocols.clear();
  net.refused_rosters.clear();
  net.lobby.reset();
  net.game.reset();
  net.queue.clear();
  net.early_moves.clear();
  net.host_launch.reset();
  net.shot_sent_at.reset();
  net.shot_pending = false;
  net.start_pending = false;
  net.answers = JoinAnswers{};
}

void leave_room(Net& net) {
  send(net, relay::ClientMsg{relay::ClientMsg::Leave{}});
  clear_room(net);
  if (net.connected) net.status = "connecté au relais";
  send(net, relay::ClientMsg{relay::ClientMsg::List{}});
}

void send_line(Net& net, std::string line) {
  bool sent = false;
  if (net.link) sent = net.link->tx.send(std::move(line));
  // The status changes only while the session counts as connected, so sending without a connection
  // does not overwrite an earlier message.
  if (!sent && net.connected) net.status = "envoi impossible : connexion perdue";
}

void send(Net& net, const relay::ClientMsg& msg) { send_line(net, msg.to_json() + "\n"); }

std::optional<std::string> game_line(const NetMsg& msg, std::optional<PeerId> to) {
  std::string data;
  try {
    data = msg.serialize();
  } catch (const std::exception&) {
    return std::nullopt;  // a message that cannot be written is not sent
  }
  return relay::ClientMsg{relay::ClientMsg::Msg{std::move(data), to}}.to_json() + "\n";
}

std::string too_long_line(const NetMsg& msg, std::size_t bytes) {
  return common::format("message « {} » non envoyé : {} octets, plus que la ligne du relais ({} octets)",
                        NET_MSG_TAGS[msg.kind.index()], bytes, relay_line_limit);
}

bool send_game(Net& net, const NetMsg& msg, std::optional<PeerId> to) {
  // The length is checked on the finished line, because wrapping the message in the relay's JSON
  // and adding the line feed make it longer than the message itself.
  std::optional<std::string> line = game_line(msg, to);
  if (!line) return false;
  // The relay cuts a member whose line is too long: such a message stays here.
  if (line->size() > relay_line_limit) {
    net.log_lines.push_back(too_long_line(msg, line->size()));
    return false;
  }
  send_line(net, std::move(*line));
  return true;
}

namespace {
std::optional<std::string> typed_password(const Net& net) {
  // An empty field means no password: the request then carries none rather than an empty one.
  if (net.password.empty()) return std::nullopt;
  return net.password;
}

bool same_number(double a, double b) { return a == b; }  // NaN always differs

bool same_player(const PlayerSetup& a, const PlayerSetup& b) {
  if (a.name != b.name || !same_number(a.handicap, b.handicap) || a.team != b.team || a.tee != b.tee ||
      a.left_handed != b.left_handed || a.bag.size() != b.bag.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.bag.size(); ++i) {
    if (a.bag[i].club != b.bag[i].club || !same_number(a.bag[i].carry, b.bag[i].carry)) return false;
  }
  return true;
}
}  // namespace

void create_room(Net& net) {
  relay::ClientMsg::Create c;
  c.room = clean_name(net.room_input, max_room_name_chars);
  c.password = typed_password(net);
  c.is_public = net.public_room;
  send(net, relay::ClientMsg{std::move(c)});
}

void join_room(Net& net, std::string_view room) {
  send(net, relay::ClientMsg{relay::ClientMsg::Join{std::string(room), typed_password(net)}});
}

// Both the roster sent and the one compared in sync_roster come from here, so a bag changed by
// sendable_bag does not look like an edit by the player.
std::vector<PlayerSetup> roster_of(std::span<const PlayerSetup> local_players) {
  std::vector<PlayerSetup> out;
  for (const auto& p : local_players) {
    if (is_blank(p.name)) continue;
    out.push_back(p);
    out.back().bag = sendable_bag(p.bag);  // as the other games take it
  }
  return out;
}

void send_roster(Net& net, std::span<const PlayerSetup> local_players) {
  net.sent_roster = roster_of(local_players);
  send_game(net, NetMsg{msg::Roster{net.sent_roster, NET_PROTOCOL}});
}

void sync_roster(Net& net, std::span<const PlayerSetup> local_players) {
  const auto roster = roster_of(local_players);
  bool same = roster.size() == net.sent_roster.size();
  // Players are compared by position, so swapping two of them counts as a change. Unequal sizes
  // make same false before the loop starts, which keeps the index inside both lists.
  for (std::size_t i = 0; same && i < roster.size(); ++i) same = same_player(roster[i], net.sent_roster[i]);
  if (!same) send_roster(net, local_players);
}

void send_chat(Net& net) {
  const std::string text = clean_text(common::trim(net.chat_input), max_chat_chars);
  // The field is emptied even when nothing is left to send after trimming and cleaning.
  net.chat_input.clear();
  if (!text.empty()) send_game(net, NetMsg{msg::Chat{text}});
}

bool send_shot(Net& net, const NetShot& shot, Clock::time_point now) {
  if (!net_shot_valid(shot)) return false;
  // The shot carries the round's current seq, or 0 when there is no round.
  const std::uint32_t seq = net.game ? net.game->seq : 0;
  net.shot_pending = true;
  net.shot_sent_at = now;
  send_game(net, NetMsg{msg::Shot{seq, shot}});
  return true;
}

std::string peer_name(const Net& net, PeerId id) {
  for (const auto& p : net.peers) {
    if (p.id == id) return p.name;
  }
  return common::format("client {}", id);
}

std::optional<std::string> local_ip() {
  // Connecting makes the system choose a route and with it a source address, which local_endpoint
  // then reads. Without a route the connect fails and the result is empty. The catch covers the
  // calls that take no error code, such as creating the socket.
  try {
    boost::asio::io_context ioc;
    boost::asio::ip::udp::socket sock(ioc);
    boost::system::error_code ec;
    sock.open(boost::asio::ip::udp::v4(), ec);
    if (ec) return std::nullopt;
    sock.bind({boost::asio::ip::address_v4::any(), 0}, ec);
    if (ec) return std::nullopt;
    // Connecting a datagram socket sends nothing: it only picks the route.
    sock.connect({boost::asio::ip::make_address_v4("1.1.1.1"), 80}, ec);
    if (ec) return std::nullopt;
    const auto local = sock.local_endpoint(ec);
    if (ec) return std::nullopt;
    return local.address().to_string();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::expected<std::string, std::string> host_local_relay(Net& net, std::uint16_t port) {
  // A relay already running is reused and port is then ignored, which is why the address below is
  // built from the port really bound. If the start fails, the function returns before connect,
  // leaving the current link untouched.
  if (!net.local_relay) {
    auto started = relay::start_tcp(common::format("0.0.0.0:{}", port));
    if (!started) return std::unexpected(started.error().message());
    net.local_relay = *started;
  }
  const std::uint16_t bound = net.local_relay->port();
  const std::string loopback = common::format("127.0.0.1:{}", bound);
  connect(net, loopback);
  if (auto ip = local_ip()) {
    // An IPv6 address holds colons itself, so it is put in brackets to set the port apart.
    const bool v6 = ip->find(':') != std::string::npos;
    return v6 ? common::format("[{}]:{}", *ip, bound) : common::format("{}:{}", *ip, bound);
  }
  // Without a route the loopback address is given instead, which reaches the relay from this PC
  // only.
  return loopback;
}

}  // namespace quorvane::online
