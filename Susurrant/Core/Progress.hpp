#pragma once

#include <atomic>
#include <cstdint>

namespace susurrant {

// A run's progress in units of its choosing; observers read it from any
// thread while the run moves it on.
class Progress {
public:
    std::int64_t totalUnitCount() const { return total_.load(); }
    void setTotalUnitCount(std::int64_t total) { total_.store(total); }
    std::int64_t completedUnitCount() const { return completed_.load(); }
    void setCompletedUnitCount(std::int64_t completed) { completed_.store(completed); }
    // Between 0 and 1; 0 while the total is unknown.
    double fractionCompleted() const;

private:
    std::atomic<std::int64_t> total_{0};
    std::atomic<std::int64_t> completed_{0};
};

}  // namespace susurrant
