#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "QuillaryUI/Screens/Queue/QueueStatusSummary.hpp"

namespace quillary::ui {

// The rounded strip at the top of the queue screen: what the queue does in
// one line, the episode in hand below it, the run position, and Start or
// Resume when the queue is stopped or paused. Shows only what it is given.
class QueueStatusStrip : public QWidget {
    Q_OBJECT
public:
    QueueStatusStrip(QueueStatusSummary summary, std::function<void()> onStart, std::function<void()> onResume,
                     QWidget* parent = nullptr);

    const QueueStatusSummary& summary() const { return summary_; }

    // "Title · 42 %" while downloading or transcribing; none otherwise.
    static std::optional<QString> subtitle(const QueueStatusSummary& summary);
    // "3/7" while working with a run of at least one episode.
    static std::optional<QString> runProgressChip(const QueueStatusSummary& summary);
    // The waiting count beside Start or Resume, from one on.
    static std::optional<int> pendingChip(const QueueStatusSummary& summary);
    static bool isTinted(QueueStatusSummary::Kind kind);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* leadingMark();
    QWidget* trailing(const std::function<void()>& onStart, const std::function<void()>& onResume);

    QueueStatusSummary summary_;
};

}  // namespace quillary::ui
