#pragma once
// Open Connect API v1 server: accepts launch monitors on TCP, frames and
// parses what each sends, answers every message, and hands shots and status
// reports to the game as events.
//
// Threads: "openconnect-accept" and one "openconnect-client-<id>" per
// connection. The game talks to them only through this handle: a mutex-guarded
// client table with the stored player, an atomic stop flag and an unbounded
// event channel.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "openconnect/channel.hpp"
#include "openconnect/messages.hpp"
#include "openconnect/socket.hpp"

namespace openconnect {

// Launch monitors served at once. A room holds one or two; the cap keeps a
// flood of connections from costing a thread and a buffer each.
inline constexpr std::size_t max_clients = 16;

struct ServerOptions {
    // A connection that has sent no valid message (a shot, a status or a
    // heartbeat) within this is closed: connectors speak within a second or
    // two of connecting, and silent connections must not keep the seats of
    // `max_clients` from them. One that has sent a valid message stays,
    // however quiet it is afterwards (a launch monitor waits for the player).
    std::chrono::milliseconds first_message_timeout{30'000};
};

struct Event {
    struct Connected {
        std::uint64_t client = 0;
        SocketAddress peer;
    };
    struct Disconnected {
        std::uint64_t client = 0;
    };
    struct Shot {  // ball data, not a heartbeat
        std::uint64_t client = 0;
        ShotMessage message;
    };
    struct Status {  // no ball data, or a heartbeat
        std::uint64_t client = 0;
        ShotMessage message;
    };
    struct Error {  // framing, JSON or message error
        std::uint64_t client = 0;
        std::string text;
    };
    std::variant<Connected, Disconnected, Shot, Status, Error> value;
};

// State shared by the handle, the accept thread and every client thread.
struct Shared {
    ServerOptions options;  // fixed at start
    std::atomic<bool> stop{false};
    std::mutex mutex;  // guards clients and player; never held across I/O
    std::map<std::uint64_t, Sender<std::string>> clients;
    std::optional<Player> player;
    // Bytes the client threads hold in their framing and reply buffers, all
    // connections together: what a flood of unfinished objects costs.
    std::atomic<std::size_t> buffered_bytes{0};
};

class Server {
public:
    // Binds "host:port" and starts the accept thread; the error is the
    // operating system's text (for instance when the port is taken).
    static std::expected<Server, std::string> start(std::string_view address, ServerOptions options = {});

    Server(Server&& other) noexcept;
    Server& operator=(Server&& other) noexcept;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server() { stop(); }

    // Every event waiting, oldest first; never blocks.
    std::vector<Event> poll_events();
    // Stores the player and queues a 201 reply to every connected client.
    void set_player(const Player& player);
    std::size_t client_count() const;
    // Bytes held in the connections' framing and reply buffers right now.
    std::size_t buffered_bytes() const;
    // Stops and joins every thread; a second call does nothing.
    void stop();

    const SocketAddress& local_address() const { return local_; }

private:
    Server() = default;

    struct EventBox {
        std::mutex mutex;
        Receiver<Event> receiver;
    };

    SocketAddress local_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<EventBox> events_;
    std::optional<std::thread> accept_;
};

// The accept thread's body: registers connections and starts their threads
// until the stop flag is set, then joins every client thread. A connection
// beyond `max_clients` gets the 501 reply `too_many_clients_response` and is
// closed, with no id and no event.
void accept_loop(Socket listener, std::shared_ptr<Shared> shared, Sender<Event> events);

// A client thread's body: writes queued replies, reads, frames and answers;
// ends a connection that sent no valid message within the first-message
// time-out.
void client_loop(std::uint64_t id, Socket stream, Receiver<std::string> outgoing,
                 std::optional<Player> player, std::shared_ptr<Shared> shared, Sender<Event> events);

}  // namespace openconnect
