#pragma once
// Unbounded multi-producer channel with a non-blocking receive.
//
// Senders never block on a slow receiver; once the receiver is gone, sends
// are dropped and report false. Used for the server's events and for the
// texts queued to each client.

#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace openconnect {

template <typename T>
struct ChannelState {
    std::mutex mutex;
    std::deque<T> queue;
    bool receiver_alive = true;
};

template <typename T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) {}

    // Queues a value; false (value dropped) when the receiver is gone.
    bool send(T value) const {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver_alive) return false;
        state_->queue.push_back(std::move(value));
        return true;
    }

private:
    std::shared_ptr<ChannelState<T>> state_;
};

template <typename T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& other) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Receiver() { close(); }

    // Takes every value waiting, oldest first, without blocking.
    std::vector<T> drain() {
        std::vector<T> out;
        if (!state_) return out;
        std::lock_guard lock(state_->mutex);
        out.reserve(state_->queue.size());
        for (auto& v : state_->queue) out.push_back(std::move(v));
        state_->queue.clear();
        return out;
    }

private:
    void close() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_alive = false;
        state_->queue.clear();
    }

    std::shared_ptr<ChannelState<T>> state_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto state = std::make_shared<ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace openconnect
