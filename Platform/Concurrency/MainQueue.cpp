#include "Platform/Concurrency/MainQueue.hpp"

#include <deque>
#include <mutex>
#include <utility>

namespace platform::concurrency {
namespace {

struct MainQueueState {
    std::mutex lock;
    MainQueue::Poster poster;
    std::deque<MainQueue::Task> held;
};

MainQueueState& state() {
    static MainQueueState shared;
    return shared;
}

}  // namespace

void MainQueue::bind(Poster poster) {
    auto& s = state();
    std::lock_guard guard(s.lock);
    s.poster = std::move(poster);
    if (!s.poster) return;
    while (!s.held.empty()) {
        s.poster(std::move(s.held.front()));
        s.held.pop_front();
    }
}

void MainQueue::unbind() {
    auto& s = state();
    std::lock_guard guard(s.lock);
    s.poster = nullptr;
}

bool MainQueue::isBound() {
    auto& s = state();
    std::lock_guard guard(s.lock);
    return static_cast<bool>(s.poster);
}

void MainQueue::post(Task task) {
    auto& s = state();
    std::lock_guard guard(s.lock);
    if (s.poster) {
        s.poster(std::move(task));
    } else {
        s.held.push_back(std::move(task));
    }
}

}  // namespace platform::concurrency
