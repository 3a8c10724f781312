// Channel<T>: the one way worker threads hand results to the main thread.
// Any number of copyable senders, one receiver. A send after the receiver is gone is
// dropped; once every sender is gone and the queue is drained, the channel reads closed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace zelmot {

// Empty means nothing is queued now but a value may still come; Closed means none will come any
// more.
enum class RecvStatus { Value, Empty, Closed };

template <typename T>
struct RecvResult {
    RecvStatus status = RecvStatus::Empty;
    std::optional<T> value;  // set only when status is Value

    bool has_value() const { return status == RecvStatus::Value; }
    bool closed() const { return status == RecvStatus::Closed; }
};

namespace detail {
// Shared by the two ends and freed with the last of them. The mutex guards the queue, the sender
// count and the receiver flag.
template <typename T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    int senders = 0;
    bool receiver_alive = true;
};
}  // namespace detail

// A counted handle: each Sender with a state adds one to `senders`, and the receiver sees the
// channel closed when the count reaches zero.
template <typename T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
    }
    // Goes through the counting constructor, so a copy is one more sender.
    Sender(const Sender& other) : Sender(other.state_) {}
    // Takes over the other's place in the count, which therefore stays the same; the moved-from
    // sender is left unconnected.
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    // The argument is already a counted copy or a moved handle. After the swap it holds the old
    // state, and its destructor gives up that place; assigning to itself works too.
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { reset(); }

    // Returns false when nobody will ever read the value.
    bool send(T value) const {
        if (!state_) return false;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_alive) return false;
            state_->queue.push_back(std::move(value));
        }
        // Notified after the lock is released, so the woken receiver need not wait for the mutex.
        state_->ready.notify_one();
        return true;
    }

    bool connected() const { return state_ != nullptr; }

    void reset() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            --state_->senders;
        }
        // A receiver waiting in recv_timeout must wake when the last sender leaves, or it would
        // sit out its whole timeout before reading Closed.
        state_->ready.notify_all();
        state_.reset();
    }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&&) noexcept = default;
    // Leaves the old channel through reset first, so its senders learn that nobody reads any more.
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            reset();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Receiver() { reset(); }

    RecvResult<T> try_recv() {
        if (!state_) return {RecvStatus::Closed, std::nullopt};
        std::lock_guard lock(state_->mutex);
        return take_locked();
    }

    // Waits up to `timeout` for a value; Empty when the time ran out.
    template <typename Rep, typename Period>
    RecvResult<T> recv_timeout(std::chrono::duration<Rep, Period> timeout) {
        if (!state_) return {RecvStatus::Closed, std::nullopt};
        std::unique_lock lock(state_->mutex);
        // The predicate guards against spurious wake-ups and also ends the wait when no sender is
        // left.
        state_->ready.wait_for(lock, timeout,
                               [&] { return !state_->queue.empty() || state_->senders == 0; });
        return take_locked();
    }

    bool connected() const { return state_ != nullptr; }

    void reset() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            // Values still waiting are destroyed now, not when the last sender goes.
            state_->queue.clear();
        }
        state_.reset();
    }

private:
    // The caller holds the mutex. The queue is looked at before the sender count, so values sent
    // before the last sender left are still delivered ahead of Closed.
    RecvResult<T> take_locked() {
        if (!state_->queue.empty()) {
            RecvResult<T> r{RecvStatus::Value, std::move(state_->queue.front())};
            state_->queue.pop_front();
            return r;
        }
        if (state_->senders == 0) return {RecvStatus::Closed, std::nullopt};
        return {RecvStatus::Empty, std::nullopt};
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

// The sender returned is the first one counted; further ones come from copying it.
template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace zelmot
