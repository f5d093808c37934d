#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include <QObject>

namespace platform::userdefaults {
class UserDefaults;
}

namespace quillary::ui {

// Background mode transcribes gently beside the user's work; power mode at
// full speed.
enum class AppMode { background, power };

std::string_view rawValue(AppMode mode);

// Holds the mode across launches ("appMode"), steps down on battery when
// asked and falls back after a power run when asked. Main thread.
class AppModeController : public QObject {
    Q_OBJECT
public:
    using Now = std::function<double()>;

    // Reads "appMode" and "powerRevertAfterQueue"; writes nothing.
    AppModeController(platform::userdefaults::UserDefaults& defaults, Now secondsSince1970, QObject* parent = nullptr);

    AppMode mode() const { return mode_; }
    bool powerRevertAfterQueue() const { return powerRevertAfterQueue_; }

    void setMode(AppMode mode);
    void setPowerRevertAfterQueue(bool revert);
    void toggle();
    void enterBatterySaver();
    void exitBatterySaver();
    void notifyQueueFinished();

signals:
    void modeChanged(quillary::ui::AppMode mode);

private:
    platform::userdefaults::UserDefaults& defaults_;
    Now now_;
    AppMode mode_;
    bool powerRevertAfterQueue_;
    std::optional<AppMode> modeBeforeBatterySaver_;
};

}  // namespace quillary::ui
