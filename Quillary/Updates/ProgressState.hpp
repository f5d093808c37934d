#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>

namespace quillary::app {

// What the update progress panel shows: a title, a fraction (none while
// the length of the work is unknown) and, while the work can be stopped, a
// Cancel action. Main thread.
class ProgressState : public QObject {
    Q_OBJECT
public:
    ProgressState(std::string title, std::optional<double> progress, std::function<void()> onCancel);

    const std::string& title() const { return title_; }
    const std::optional<double>& progress() const { return progress_; }
    bool canCancel() const { return canCancel_; }
    const std::function<void()>& onCancel() const { return onCancel_; }

    void setTitle(std::string title);
    void setProgress(std::optional<double> progress);
    void setCanCancel(bool canCancel);

signals:
    void changed();

private:
    std::string title_;
    std::optional<double> progress_;
    bool canCancel_;
    std::function<void()> onCancel_;
};

}  // namespace quillary::app
