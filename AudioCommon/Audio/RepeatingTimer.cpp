#include "AudioCommon/Audio/RepeatingTimer.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Platform/Concurrency/MainQueue.hpp"

namespace audiocommon {
namespace {

class MainQueueTimer : public RepeatingTimer {
public:
    MainQueueTimer(std::chrono::milliseconds first, std::chrono::milliseconds interval, std::function<void()> tick)
        : thread_([first, interval, tick = std::move(tick)](std::stop_token stop) {
              std::mutex lock;
              std::condition_variable_any wake;
              auto wait = first;
              while (true) {
                  std::unique_lock guard(lock);
                  if (wake.wait_for(guard, stop, wait, [] { return false; }) || stop.stop_requested()) return;
                  platform::concurrency::MainQueue::post(tick);
                  wait = interval;
              }
          }) {}

    void cancel() override { thread_.request_stop(); }

private:
    std::jthread thread_;
};

}  // namespace

TimerFactory mainQueueTimers() {
    return [](std::chrono::milliseconds first, std::chrono::milliseconds interval, std::function<void()> tick) {
        return std::make_unique<MainQueueTimer>(first, interval, std::move(tick));
    };
}

}  // namespace audiocommon
