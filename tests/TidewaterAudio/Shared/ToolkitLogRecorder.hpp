#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "TidewaterAudio/Shared/Signposter.hpp"
#include "TidewaterAudio/Shared/UnifiedLog.hpp"

namespace toolkittests {

// The toolkit's log records and signposts of one test.
class ToolkitLogRecorder {
public:
    struct Record {
        tidewater::UnifiedLog::Type type;
        std::string category;
        std::string message;
    };

    ToolkitLogRecorder() {
        tidewater::UnifiedLog::setDestination([this](tidewater::UnifiedLog::Type type, const std::string&,
                                                     const std::string& category, const std::string& message) {
            std::lock_guard guard(lock_);
            records_.push_back({type, category, message});
        });
        tidewater::Signposter::setRecorder([this](const tidewater::SignpostEvent& event) {
            std::lock_guard guard(lock_);
            signposts_.push_back(event);
        });
    }
    ~ToolkitLogRecorder() {
        tidewater::UnifiedLog::setDestination({});
        tidewater::Signposter::setRecorder({});
    }
    ToolkitLogRecorder(const ToolkitLogRecorder&) = delete;
    ToolkitLogRecorder& operator=(const ToolkitLogRecorder&) = delete;

    std::vector<std::string> messages(const std::string& category) const {
        std::lock_guard guard(lock_);
        std::vector<std::string> found;
        for (const Record& record : records_) {
            if (record.category == category) found.push_back(record.message);
        }
        return found;
    }
    std::vector<Record> records() const {
        std::lock_guard guard(lock_);
        return records_;
    }
    std::vector<tidewater::SignpostEvent> signposts() const {
        std::lock_guard guard(lock_);
        return signposts_;
    }

private:
    mutable std::mutex lock_;
    std::vector<Record> records_;
    std::vector<tidewater::SignpostEvent> signposts_;
};

}  // namespace toolkittests
