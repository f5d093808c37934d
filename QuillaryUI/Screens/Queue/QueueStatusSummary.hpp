#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "QuillaryCore/Pipeline/QueueRunState.hpp"
#include "QuillaryUI/Screens/Queue/QueueItem.hpp"

namespace quillary::ui {

// What the queue is doing right now, derived afresh by every reader from the
// run state, the rows and the episodes completed in the run; never stored.
struct QueueStatusSummary {
    enum class Kind { idle, starting, downloading, modelLoading, transcribing, diarizing, paused, pausing };

    Kind kind = Kind::idle;
    std::optional<std::string> currentTitle;
    // Of the current row's step, 0 to 100.
    std::optional<int> percent;
    int pendingCount = 0;
    int doneCount = 0;
    // Rows plus the episodes completed in the run.
    int totalCount = 0;

    static QueueStatusSummary derive(QueueRunState runState, const std::vector<QueueItem>& items,
                                     std::int64_t completedInRun);

    bool isActive() const;
    bool isVisibleGlobally() const { return kind != Kind::idle; }
    QString localizedHeadline() const;
    // The position in the run, "3/5": the episode in hand, at most the total.
    QString runPosition() const;

    bool operator==(const QueueStatusSummary&) const = default;
};

// The English lookup key of a kind's headline.
const char* headlineKey(QueueStatusSummary::Kind kind);

}  // namespace quillary::ui
