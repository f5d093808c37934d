#pragma once

// Twins of the system around the automation runner: a clock the test sets,
// a timer and a wake signal the test fires, and poll and drain operations
// that count their calls.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "QuillaryCore/Text/TimeText.hpp"
#include "QuillaryPro/Automation/AutomationRunner.hpp"

namespace runnertest {

using TimePoint = std::chrono::system_clock::time_point;

inline TimePoint at(const std::string& iso) { return *quillary::TimeText::parse(iso); }

class ManualClock {
public:
    explicit ManualClock(TimePoint start) : now_(start) {}
    TimePoint now() const {
        std::lock_guard guard(lock_);
        return now_;
    }
    void set(TimePoint time) {
        std::lock_guard guard(lock_);
        now_ = time;
    }

private:
    mutable std::mutex lock_;
    TimePoint now_;
};

// What the runner's timers and wake signals were asked to do; the test
// fires them from its own thread.
class SystemTwin {
public:
    std::vector<double> scheduledDelays() const {
        std::lock_guard guard(lock_);
        return delays_;
    }
    void fireTimer() {
        std::function<void()> fire;
        {
            std::lock_guard guard(lock_);
            fire = onFire_;
        }
        if (fire) fire();
    }
    void wake() {
        std::function<void()> handler;
        {
            std::lock_guard guard(lock_);
            handler = onWake_;
        }
        if (handler) handler();
    }
    bool hasWakeListener() const {
        std::lock_guard guard(lock_);
        return static_cast<bool>(onWake_);
    }

    std::unique_ptr<quillary::pro::OneShotTimer> makeTimer(std::function<void()> onFire);
    std::unique_ptr<quillary::pro::WakeSignal> makeWakeSignal(std::function<void()> onWake);

private:
    class Timer;
    class Wake;
    friend class Timer;
    friend class Wake;

    mutable std::mutex lock_;
    std::vector<double> delays_;
    std::function<void()> onFire_;
    std::function<void()> onWake_;
};

class SystemTwin::Timer : public quillary::pro::OneShotTimer {
public:
    explicit Timer(SystemTwin& twin) : twin_(twin) {}
    ~Timer() override {
        std::lock_guard guard(twin_.lock_);
        twin_.onFire_ = nullptr;
    }
    void schedule(std::chrono::duration<double> delay) override {
        std::lock_guard guard(twin_.lock_);
        twin_.delays_.push_back(delay.count());
    }

private:
    SystemTwin& twin_;
};

class SystemTwin::Wake : public quillary::pro::WakeSignal {
public:
    explicit Wake(SystemTwin& twin) : twin_(twin) {}
    ~Wake() override {
        std::lock_guard guard(twin_.lock_);
        twin_.onWake_ = nullptr;
    }

private:
    SystemTwin& twin_;
};

inline std::unique_ptr<quillary::pro::OneShotTimer> SystemTwin::makeTimer(std::function<void()> onFire) {
    std::lock_guard guard(lock_);
    onFire_ = std::move(onFire);
    return std::make_unique<Timer>(*this);
}

inline std::unique_ptr<quillary::pro::WakeSignal> SystemTwin::makeWakeSignal(std::function<void()> onWake) {
    std::lock_guard guard(lock_);
    onWake_ = std::move(onWake);
    return std::make_unique<Wake>(*this);
}

// Holds a caller until the test lets it through or its stop token asks.
class Gate {
public:
    void pass(std::stop_token stop) {
        std::unique_lock guard(lock_);
        ++held_;
        changed_.notify_all();
        changed_.wait(guard, stop, [this] { return open_; });
        --held_;
    }
    void waitUntilHeld() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return held_ > 0; });
    }
    void open() {
        {
            std::lock_guard guard(lock_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable_any changed_;
    int held_ = 0;
    bool open_ = false;
};

}  // namespace runnertest
