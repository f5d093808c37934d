#pragma once

namespace platform::userdefaults {
class UserDefaults;
}

namespace quillary::ui {

// "update.resumeQueueAfterRelaunch": written before an update relaunch that
// paused a running queue, so the next launch starts the queue again.
class UpdateResumeMarker {
public:
    static constexpr const char* key = "update.resumeQueueAfterRelaunch";

    explicit UpdateResumeMarker(platform::userdefaults::UserDefaults& defaults) : defaults_(defaults) {}

    bool isSet() const;
    void set();
    void clear();

private:
    platform::userdefaults::UserDefaults& defaults_;
};

}  // namespace quillary::ui
