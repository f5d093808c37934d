#pragma once

#include <string_view>

namespace quillary {

// The quality-of-service classes of the design, by their platform values. On
// Linux they become the niceness of the worker's threads (TaskPriority).
enum class TaskQoS : int { userInteractive = 33, userInitiated = 25, utility = 17, background = 9, unspecified = -1 };

// The text form written into log lines ("userInitiated", "utility", …).
std::string_view rawValue(TaskQoS qos);

// How many pipeline runs the queue worker keeps in flight and at which class.
struct WorkerConfig {
    int concurrencyLimit = 1;  // at least 1
    TaskQoS taskQoS = TaskQoS::utility;

    // A limit below 1 is stored as 1.
    WorkerConfig(int concurrencyLimit, TaskQoS taskQoS);

    // Power mode runs at user-initiated, background mode at utility. The
    // automatic limit is Hardware::autoTranscribeConcurrency of the load
    // "full" (power) or "balanced"; the manual one is taken as given, at least 1.
    static WorkerConfig from(bool isPowerMode, bool concurrencyAuto, int manualConcurrency, int perfCores);

    bool operator==(const WorkerConfig&) const = default;
};

}  // namespace quillary
