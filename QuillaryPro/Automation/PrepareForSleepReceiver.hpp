#pragma once

#include <functional>

#include <QObject>

namespace quillary::pro {

// The slot logind's PrepareForSleep signal is delivered to.
class PrepareForSleepReceiver : public QObject {
    Q_OBJECT
public:
    explicit PrepareForSleepReceiver(std::function<void()> onWake) : onWake_(std::move(onWake)) {}

public slots:
    // True before sleep, false after the resume.
    void prepareForSleep(bool goingToSleep);

private:
    std::function<void()> onWake_;
};

}  // namespace quillary::pro
