#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "AudioCommon/Logging/StructuredLog.hpp"

namespace audiocommon::testing {

// Routes the structured log to memory while it lives.
class LogCapture {
public:
    struct Record {
        StructuredLog::Level level;
        std::string subsystem;
        std::string category;
        std::string message;
    };

    LogCapture() {
        StructuredLog::setDestination([this](StructuredLog::Level level, const std::string& subsystem,
                                             const std::string& category, const std::string& message) {
            std::lock_guard guard(lock_);
            records_.push_back({level, subsystem, category, message});
            changed_.notify_all();
        });
    }
    ~LogCapture() { StructuredLog::setDestination({}); }

    std::vector<Record> records() {
        std::lock_guard guard(lock_);
        return records_;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        for (const auto& record : records()) texts.push_back(record.message);
        return texts;
    }
    // Blocks until a record with this message has arrived.
    void waitFor(const std::string& message) {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] {
            for (const auto& record : records_) {
                if (record.message == message) return true;
            }
            return false;
        });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Record> records_;
};

}  // namespace audiocommon::testing
