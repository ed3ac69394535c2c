// The online session: the game's side of a room relay connection, one
// engine resource. It holds the link to the relay (two queues and the shared
// socket slot of the connection thread), the room and its members, the
// players the other peers announced, the chat, and the online round.
// Every operation is called from a system and never waits on the network.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "quorvane/online/channel.hpp"
#include "quorvane/online/msg.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/settings.hpp"
#include "relay/protocol.hpp"
#include "relay/server.hpp"

namespace quorvane::online {

using Clock = std::chrono::steady_clock;
using relay::PeerInfo;
using relay::RoomInfo;

inline constexpr std::uint16_t hosted_relay_port = 7921;
inline constexpr auto ping_interval = std::chrono::seconds(15);
inline constexpr auto shot_confirm_timeout = std::chrono::seconds(10);
inline constexpr std::size_t max_chat_chars = 300;
inline constexpr std::size_t max_chat_lines = 200;
inline constexpr std::size_t max_early_moves = 20'000;
inline constexpr std::size_t max_lobby_course_chars = 80;
inline constexpr std::size_t max_lobby_format_chars = 40;
inline constexpr std::size_t max_online_players = 8;
inline constexpr std::size_t max_online_name_chars = 24;
// Texts from the relay and the peers are cut as the relay cuts names.
inline constexpr std::size_t max_peer_name_chars = 32;
inline constexpr std::size_t max_room_name_chars = 40;
inline constexpr std::size_t max_relay_error_chars = 300;
inline constexpr std::size_t max_course_name_chars = 200;
inline constexpr std::size_t max_build_chars = 40;
inline constexpr std::size_t max_shot_label_chars = 80;
inline constexpr std::size_t max_device_chars = 40;
// The moves kept for late joiners: a round that outgrows it is dropped.
inline constexpr std::size_t max_log_entries = 20'000;
// Answers to newcomers (the roster to the room; from the host also the lobby
// and a sync) leave at most once per interval, so that members joining and
// leaving in a loop cannot push this game over the relay's message rate.
inline constexpr auto answer_interval = std::chrono::milliseconds(500);
// A member whose moves were refused this many times in a round is ignored
// while it plays no player and did not make the last accepted move: its
// shots and actions are then refused on every game whatever it sends, so
// that games with different counts still judge every move alike.
inline constexpr std::uint32_t max_refused_moves = 8;
inline constexpr const char* own_moves_ignored_text =
    "Vos coups ont été refusés trop souvent : ils sont ignorés tant que vous ne jouez aucun joueur";
inline constexpr const char* log_full_text =
    "Partie en ligne abandonnée : plus de 20 000 coups dans son journal. Vous avez quitté le salon.";

// What a connection thread hands to the session.
struct RelayEvent {
  struct Connected {};
  struct Server {
    relay::ServerMsg msg;
  };
  struct Closed {
    std::string text;
  };
  std::variant<Connected, Server, Closed> kind;
};

// The socket of the connection, shared with its thread: a duplicate handle
// that the session shuts down to wake a blocked read. Once shut down, the
// slot also tells a thread still connecting to give up, and shuts down any
// socket stored later.
struct SocketSlotState {
  std::mutex mutex;
  int fd = -1;
  bool stopped = false;
  SocketSlotState() = default;
  SocketSlotState(const SocketSlotState&) = delete;
  SocketSlotState& operator=(const SocketSlotState&) = delete;
  ~SocketSlotState();
  // Stores a handle, closing the one already there.
  void store(int new_fd);
  // Shuts the stored socket down in both directions; errors are ignored.
  void shutdown_both();
  // True once the session has shut the connection down.
  bool stopping();
};
using SocketSlot = std::shared_ptr<SocketSlotState>;

// The connection thread, owned by its link. Letting the link go shuts the
// socket down and joins the thread: a thread left running past the session
// raced the TLS library's and the program's clean-up at exit.
class LinkThread {
 public:
  LinkThread() = default;
  LinkThread(std::thread thread, SocketSlot slot);
  LinkThread(LinkThread&&) noexcept = default;
  LinkThread& operator=(LinkThread&& other) noexcept;
  ~LinkThread();

 private:
  void stop();
  std::thread thread_;
  SocketSlot slot_;
};

struct RelayLink {
  // First, so that it goes last: by then `tx` is gone, which ends the TCP
  // writer, and the join finds both threads finishing.
  LinkThread thread;
  ChanSender<std::string> tx;
  SocketSlot socket;
  std::shared_ptr<std::mutex> rx_lock = std::make_shared<std::mutex>();
  std::shared_ptr<ChanReceiver<RelayEvent>> rx;
};

// The online round known to this peer.
struct OnlineGame {
  StartMsg start;
  std::optional<PeerId> last_mover;
  std::vector<LogEntry> log;
  std::vector<PeerId> owners;
  std::uint32_t seq = 0;
  // Refused moves per sender in this round.
  std::map<PeerId, std::uint32_t> refused;
  bool active = false;
  bool confirmed = false;
  bool finished = false;

  // A game taken up from a received start: owners from the record, nothing
  // played, not active, confirmed.
  static OnlineGame from_start(StartMsg start, std::vector<LogEntry> log = {});
  // True once the sender's moves were refused `max_refused_moves` times,
  // while it owns no player and is not the last mover.
  bool ignores(PeerId sender) const;
};

// Newcomers still owed an answer, and when the last answers left.
struct JoinAnswers {
  std::vector<PeerId> roster_due;  // the roster (and the host's lobby) is owed
  std::vector<PeerId> sync_due;    // the host's sync is owed, one per interval
  std::optional<Clock::time_point> last_sent;
};

struct Net {
  std::optional<RelayLink> link;
  bool connected = false;
  std::optional<std::string> status;
  std::optional<Clock::time_point> last_ping;
  PeerId my_id = 0;
  PeerId host_id = 0;
  std::optional<relay::Endpoint> local_relay;
  std::vector<RoomInfo> rooms;
  std::optional<std::string> room;
  std::vector<PeerInfo> peers;
  std::map<PeerId, std::vector<PlayerSetup>> remote_players;
  std::map<PeerId, std::uint32_t> protocols;
  // Members whose last roster was refused (each said once in the game's log).
  std::set<PeerId> refused_rosters;
  std::map<std::pair<PeerId, std::uint64_t>, std::uint64_t> teams;
  std::vector<PlayerSetup> sent_roster;
  std::optional<std::pair<std::string, std::string>> lobby;  // course, format
  std::optional<std::pair<GameSetup, std::vector<PeerId>>> host_launch;
  std::string room_input;
  std::string password;
  std::string chat_input;
  bool public_room = true;
  std::vector<std::string> chat;
  bool window_open = true;
  std::optional<OnlineGame> game;
  std::deque<LogEntry> queue;
  std::vector<LogEntry> early_moves;
  bool start_pending = false;
  bool shot_pending = false;
  std::optional<Clock::time_point> shot_sent_at;
  std::optional<Settings> saved_settings;
  JoinAnswers answers;
  // Lines for the game's log, written out by the session's systems.
  std::vector<std::string> log_lines;
};

// Opens a new link to the relay at `address` (closing the old one): a
// WebSocket thread for "ws://" and "wss://" addresses, the TCP threads
// otherwise. Status "connexion à {}…".
void connect(Net& net, std::string_view address);
// Closes the link and forgets the room. The status is kept.
void disconnect(Net& net);
// Forgets the room, its members and the online round.
void clear_room(Net& net);
// Leaves the room: `leave` to the relay, the room forgotten, and the room
// list asked for again.
void leave_room(Net& net);
// Queues one relay message as a JSON line.
void send(Net& net, const relay::ClientMsg& msg);
// Queues one finished line (its line feed included).
void send_line(Net& net, std::string line);
// The relay line that carries a game message, its line feed included; none
// when the message cannot be written.
std::optional<std::string> game_line(const NetMsg& msg, std::optional<PeerId> to = std::nullopt);
// The game's log line for a message left unsent for its length.
std::string too_long_line(const NetMsg& msg, std::size_t bytes);
// Sends a game message to the whole room (no recipient) or to one peer.
// False when nothing was sent: the message cannot be written, or its line
// is longer than the relay takes (one line in the game's log then).
bool send_game(Net& net, const NetMsg& msg, std::optional<PeerId> to = std::nullopt);
void create_room(Net& net);
void join_room(Net& net, std::string_view room);
// The players of this peer that go in a roster: those with a non-blank name,
// each bag as other games take it.
std::vector<PlayerSetup> roster_of(std::span<const PlayerSetup> local_players);
void send_roster(Net& net, std::span<const PlayerSetup> local_players);
// Sends the roster again only when it differs from the one last sent.
void sync_roster(Net& net, std::span<const PlayerSetup> local_players);
void send_chat(Net& net);
// False (nothing sent) when the shot fails the record check.
bool send_shot(Net& net, const NetShot& shot, Clock::time_point now = Clock::now());
// The name `peers` gives the peer, else "client {id}".
std::string peer_name(const Net& net, PeerId id);
// Starts a relay on this PC (once; raw TCP on 0.0.0.0:`port`) and connects
// to it. Gives the address to share, or the error's text.
std::expected<std::string, std::string> host_local_relay(Net& net, std::uint16_t port = hosted_relay_port);
// This PC's address on its default route, if any.
std::optional<std::string> local_ip();
// Adds an accepted move to the round's log; false (and the room left, with
// the reason as status and toast) when the log is full.
bool record_move(Net& net, const LogEntry& entry, Toasts& toasts);
// The log a newcomer catches up from: the accepted moves, then those not
// judged yet, every shot without its point list.
std::vector<LogEntry> catch_up_log(const Net& net);
// Sends the newcomer `to` its catch-up of the round when it fits in one
// relay line. False when it must wait: too long because of moves not judged
// yet. A catch-up too long even without them is not sent (a line in the
// game's log says so), and the newcomer only watches the room.
bool send_sync(Net& net, PeerId to);
// Sends the answers owed to newcomers when the interval since the last ones
// has passed.
void send_join_answers(Net& net, std::span<const PlayerSetup> local_players, Clock::time_point now);
// Handles every waiting relay event, sends the answers owed to newcomers,
// then runs the ping and shot confirmation timers.
void handle_incoming(Net& net, std::span<const PlayerSetup> local_players, Toasts& toasts,
                     Clock::time_point now = Clock::now());

}  // namespace quorvane::online
