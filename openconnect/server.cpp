/*
 * Runs the accept thread and the client threads behind the Server handle. An accepted connection
 * takes a seat in the shared client table and gets its own thread, which frames incoming bytes,
 * turns each item into one event and one reply, and also writes whatever the handle queues for it.
 * The mutex covers the client table and the player together; the stop flag and byte count are
 * atomic. Threads end by noticing the stop flag between short waits, and the accept thread joins
 * the client threads before it ends itself.
 */
#include "openconnect/server.hpp"

#include <pthread.h>

#include <array>
#include <chrono>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "openconnect/framer.hpp"

namespace openconnect {

namespace {

constexpr auto turn_pause = std::chrono::milliseconds(25);
// Also the longest an idle client thread waits before it looks again at its queue, the stop flag
// and its deadline.
constexpr auto read_timeout = std::chrono::milliseconds(25);
constexpr auto write_timeout = std::chrono::milliseconds(2000);
constexpr std::size_t read_buffer_bytes = 8192;

// Linux keeps at most 15 bytes of a thread's name.
void name_this_thread(const std::string& name) {
    // A longer name would make the call fail and leave the thread unnamed, hence the cut.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

// A client thread with the flag it sets as its last act, so that a join after reading true hardly
// waits.
struct ClientThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};

void join_all(std::vector<ClientThread>& threads) {
    for (auto& t : threads) {
        if (t.thread.joinable()) t.thread.join();
    }
    threads.clear();
}

// Joins the client threads that have already ended, so that reconnecting
// launch monitors do not pile up finished threads until the server stops.
void join_finished(std::vector<ClientThread>& threads) {
    std::erase_if(threads, [](ClientThread& t) {
        if (!t.done->load()) return false;
        if (t.thread.joinable()) t.thread.join();
        return true;
    });
}

// Answers one framed item; true when it was a valid message.
bool answer(const FramedItem& item, std::uint64_t id, const Sender<Event>& events, std::string& out) {
    if (!item) {
        events.send(Event{Event::Error{id, item.error()}});
        out += invalid_json_response(item.error()).to_json();
        return false;
    }
    auto message = ShotMessage::parse(*item);
    if (!message) {
        events.send(Event{Event::Error{id, message.error()}});
        out += invalid_shot_response(message.error()).to_json();
        return false;
    }
    // Read now, because the message is moved into the event before the reply is chosen.
    const bool heartbeat = message->options.IsHeartBeat;
    // A heartbeat counts as a status even when it carries ball data: some connectors repeat the
    // last shot in it, which would otherwise be played twice.
    if (!message->ball || heartbeat) {
        events.send(Event{Event::Status{id, std::move(*message)}});
        out += (heartbeat ? heartbeat_response() : status_response()).to_json();
        return true;
    }
    events.send(Event{Event::Shot{id, std::move(*message)}});
    out += shot_response().to_json();
    return true;
}

// Keeps the server's count of buffered bytes in step with one connection's
// buffers; gives its share back when the connection ends.
class HeldBytes {
public:
    explicit HeldBytes(std::atomic<std::size_t>& total) : total_(total) {}
    ~HeldBytes() { total_.fetch_sub(held_); }
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;

    void update(const JsonFramer& framer, const std::string& out, std::size_t read_buffer) {
        // Capacity, not size, since a cleared string keeps its memory. Going from 9000 to 12000
        // bytes adds 3000 to the total.
        const std::size_t now = framer.object.capacity() + framer.stray_excerpt.capacity() + out.capacity() + read_buffer;
        // The values are unsigned, so growth and shrinkage are handled apart to keep the
        // difference from wrapping.
        if (now >= held_) total_.fetch_add(now - held_);
        else total_.fetch_sub(held_ - now);
        held_ = now;
    }

private:
    std::atomic<std::size_t>& total_;
    std::size_t held_ = 0;
};

}  // namespace

void client_loop(std::uint64_t id, Socket stream, Receiver<std::string> outgoing, std::optional<Player> player,
                 std::shared_ptr<Shared> shared, Sender<Event> events) {
    name_this_thread("openconnect-client-" + std::to_string(id));
    try {
        JsonFramer framer;
        std::string out;
        std::array<std::byte, read_buffer_bytes> buffer{};
        HeldBytes held(shared->buffered_bytes);
        // The stored player goes out ahead of anything queued since the connection was registered.
        if (player) out = player_response(*player).to_json();
        // Until the first valid message, the seat is only lent.
        const auto first_message_due = std::chrono::steady_clock::now() + shared->options.first_message_timeout;
        bool spoke = false;
        for (;;) {
            // Queued texts join the pending replies in one buffer, so this thread alone writes to
            // the stream while it is being served.
            for (auto& text : outgoing.drain()) out += text;
            if (!out.empty()) {
                if (!write_all(stream, out)) break;
                out.clear();
            }
            // Tested after the write, so replies already prepared still leave before the thread
            // stops.
            if (shared->stop.load()) break;
            if (!spoke && std::chrono::steady_clock::now() >= first_message_due) break;
            const ReadResult read = read_some(stream, buffer);
            if (read.status == ReadStatus::Retry) continue;
            if (read.status != ReadStatus::Data) break;
            const std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), read.size);
            const auto items = framer.push(bytes);
            // Counted before the events go out: whoever sees them sees the bytes they cost.
            held.update(framer, out, buffer.size());
            // The call stands left of the || so that every item is answered; the other way round,
            // nothing after the first valid message would be.
            for (const auto& item : items) spoke = answer(item, id, events, out) || spoke;
        }
    } catch (const std::exception&) {
        // An unexpected failure ends this connection only; the cleanup below still runs.
    }
    {
        // The seat is given up before Disconnected is sent, so whoever sees that event no longer
        // finds this client in the count.
        std::lock_guard lock(shared->mutex);
        shared->clients.erase(id);
    }
    shutdown_both(stream);
    events.send(Event{Event::Disconnected{id}});
}

void accept_loop(Socket listener, std::shared_ptr<Shared> shared, Sender<Event> events) {
    name_this_thread("openconnect-accept");
    std::uint64_t next_id = 1;
    std::vector<ClientThread> threads;
    while (!shared->stop.load()) {
        auto accepted = accept_one(listener);
        if (!accepted) {
            // The listener does not block, so this pause keeps the loop from spinning; it also
            // bounds how late an idle loop sees the stop flag.
            std::this_thread::sleep_for(turn_pause);
            continue;
        }
        if (!configure_stream(accepted->socket, read_timeout, write_timeout)) continue;
        join_finished(threads);

        auto [sender, receiver] = make_channel<std::string>();
        std::optional<Player> player;
        bool full = false;
        const std::uint64_t id = next_id;
        {
            // Taking the seat and copying the player under one lock means a concurrent set_player
            // is not missed: it either came before the copy or finds this client's sender in the
            // table.
            std::lock_guard lock(shared->mutex);
            full = shared->clients.size() >= max_clients;
            if (!full) {
                shared->clients.emplace(id, sender);
                player = shared->player;
            }
        }
        // The reply is sent after the lock is released, and the id is not used up, so the next
        // served connection gets it.
        if (full) {
            refuse(accepted->socket, too_many_clients_response(max_clients).to_json());
            continue;
        }
        ++next_id;
        // Sent before the thread exists, so Connected precedes every other event of this client.
        events.send(Event{Event::Connected{id, accepted->peer}});

        auto done = std::make_shared<std::atomic<bool>>(false);
        try {
            std::thread thread([id, stream = std::move(accepted->socket), receiver = std::move(receiver),
                                player = std::move(player), shared, events, done]() mutable {
                client_loop(id, std::move(stream), std::move(receiver), std::move(player), std::move(shared),
                            std::move(events));
                done->store(true);
            });
            threads.push_back({std::move(thread), std::move(done)});
        } catch (const std::system_error&) {
            {
                std::lock_guard lock(shared->mutex);
                shared->clients.erase(id);
            }
            events.send(Event{Event::Disconnected{id}});
        }
    }
    join_all(threads);
}

// The listener is bound here rather than in the thread, so that a bind failure reaches the caller
// and local_address is known on return.
std::expected<Server, std::string> Server::start(std::string_view address, ServerOptions options) {
    auto listener = bind_listener(address);
    if (!listener) return std::unexpected(listener.error());

    Server server;
    server.local_ = listener->local;
    server.shared_ = std::make_shared<Shared>();
    server.shared_->options = options;
    auto [sender, receiver] = make_channel<Event>();
    server.events_ = std::make_unique<EventBox>();
    server.events_->receiver = std::move(receiver);
    try {
        server.accept_.emplace([socket = std::move(listener->socket), shared = server.shared_,
                                events = std::move(sender)]() mutable {
            accept_loop(std::move(socket), std::move(shared), std::move(events));
        });
    } catch (const std::system_error& e) {
        return std::unexpected(e.code().message());
    }
    return server;
}

Server::Server(Server&& other) noexcept
    : local_(std::move(other.local_)),
      shared_(std::move(other.shared_)),
      events_(std::move(other.events_)),
      accept_(std::move(other.accept_)) {
    // A moved-from optional still holds a value, here an empty thread; the reset makes it plain
    // that nothing is left to join.
    other.accept_.reset();
}

Server& Server::operator=(Server&& other) noexcept {
    if (this != &other) {
        // The old threads must be joined first: assigning over a running std::thread ends the
        // program.
        stop();
        local_ = std::move(other.local_);
        shared_ = std::move(other.shared_);
        events_ = std::move(other.events_);
        accept_ = std::move(other.accept_);
        other.accept_.reset();
    }
    return *this;
}

std::vector<Event> Server::poll_events() {
    if (!events_) return {};
    std::lock_guard lock(events_->mutex);
    return events_->receiver.drain();
}

// Does nothing on a moved-from handle. The text is built once, before the lock, and the same
// string is queued for each client; their threads write it on their next turn.
void Server::set_player(const Player& player) {
    if (!shared_) return;
    const std::string text = player_response(player).to_json();
    std::lock_guard lock(shared_->mutex);
    shared_->player = player;
    for (const auto& [id, sender] : shared_->clients) sender.send(text);
}

std::size_t Server::client_count() const {
    if (!shared_) return 0;
    std::lock_guard lock(shared_->mutex);
    return shared_->clients.size();
}

std::size_t Server::buffered_bytes() const { return shared_ ? shared_->buffered_bytes.load() : 0; }

// Joining the accept thread is enough, as it joins the client threads first. The wait is normally
// a few short time-outs, longer if a write is stalled. The shared state and event queue stay, so
// the last events can still be polled afterwards.
void Server::stop() {
    if (!shared_) return;
    shared_->stop.store(true);
    if (!accept_) return;
    std::thread accept = std::move(*accept_);
    accept_.reset();
    if (accept.joinable()) accept.join();
}

}  // namespace openconnect
