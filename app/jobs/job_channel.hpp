// The channel from one job back to its owner: unbounded, first in first out,
// many senders and one receiver. A send never waits; it fails only once the
// receiver is gone, and then hands the message back. The receiver tells
// "nothing yet" from "every sender is gone", and sees every queued message
// before it sees the disconnection.
#pragma once

#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>

namespace app::jobs {

template <typename T>
class ChannelReceiver;

template <typename T>
class ChannelSender;

namespace detail {
template <typename T>
struct ChannelState {
    std::mutex mutex;
    std::deque<T> queue;
    std::size_t senders = 0;
    bool receiver = true;
};
} // namespace detail

template <typename T>
class ChannelSender {
public:
    ChannelSender(const ChannelSender& other) : m_state(other.m_state) { attach(); }
    ChannelSender(ChannelSender&& other) noexcept = default;
    ChannelSender& operator=(const ChannelSender&) = delete;
    ChannelSender& operator=(ChannelSender&&) = delete;
    ~ChannelSender() { detach(); }

    // The message comes back when the receiver is gone.
    std::expected<void, T> send(T message) const {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->receiver)
            return std::unexpected(std::move(message));
        m_state->queue.push_back(std::move(message));
        return {};
    }

private:
    template <typename U>
    friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_channel();

    explicit ChannelSender(std::shared_ptr<detail::ChannelState<T>> state) : m_state(std::move(state)) { attach(); }
    void attach() {
        std::lock_guard lock(m_state->mutex);
        ++m_state->senders;
    }
    void detach() {
        if (!m_state)
            return;
        std::lock_guard lock(m_state->mutex);
        --m_state->senders;
    }

    std::shared_ptr<detail::ChannelState<T>> m_state;
};

struct ChannelEmpty {};
struct ChannelDisconnected {};

template <typename T>
class ChannelReceiver {
public:
    using Received = std::variant<ChannelEmpty, ChannelDisconnected, T>;

    ChannelReceiver(ChannelReceiver&&) noexcept = default;
    ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
        if (this != &other) {
            close();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    ~ChannelReceiver() { close(); }

    // Never waits.
    Received try_receive() {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->queue.empty()) {
            Received message(std::in_place_index<2>, std::move(m_state->queue.front()));
            m_state->queue.pop_front();
            return message;
        }
        if (m_state->senders == 0)
            return ChannelDisconnected{};
        return ChannelEmpty{};
    }

private:
    template <typename U>
    friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_channel();

    explicit ChannelReceiver(std::shared_ptr<detail::ChannelState<T>> state) : m_state(std::move(state)) {}
    void close() {
        if (!m_state)
            return;
        // Unread messages go with the receiver, outside the lock.
        std::deque<T> unread;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->receiver = false;
            unread.swap(m_state->queue);
        }
        m_state.reset();
    }

    std::shared_ptr<detail::ChannelState<T>> m_state;
};

template <typename T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

} // namespace app::jobs
