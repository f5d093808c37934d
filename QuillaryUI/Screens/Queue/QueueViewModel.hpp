#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "QuillaryUI/Screens/Queue/QueueItem.hpp"

namespace quillary::ui {

// The five run figures of the queue screen's header, as shown; "—" stands
// for a value that is not known.
struct QueueTimings {
    std::string started = "—";
    std::string elapsed = "—";
    std::string avgPerEp = "—";
    std::string eta = "—";
    std::string finish = "—";
};

// The fixed, non-live model of the queue screen: rows and the five timing
// texts of the header ("—" where a value is not known). Only the rows
// change, replaced as a whole. Interface thread.
class QueueViewModel : public QObject {
    Q_OBJECT
public:
    explicit QueueViewModel(std::vector<QueueItem> items = {}, QueueTimings timings = {}, QObject* parent = nullptr);

    const std::vector<QueueItem>& items() const { return items_; }
    void setItems(std::vector<QueueItem> items);
    const QueueTimings& timings() const { return timings_; }

    // Downloading or transcribing.
    int inFlightCount() const;
    // Queued or pending.
    int pendingCount() const;
    int doneCount() const;

    // A new model of the demo catalogue's episodes that are not done, with
    // fixed run figures: the model of previews, galleries and snapshots.
    static std::unique_ptr<QueueViewModel> sample();
    // The row a demo show's episode gives in previews and snapshots.
    static QueueItem sampleRow(const std::string& showTitle, const AvatarColors& showColors, const std::string& guid,
                               const std::string& episodeTitle, const std::string& statusText);
    // The sample avatar's initials: one word (or none), the title's first two
    // characters; more, the first characters of the first two; upper-cased.
    static std::string sampleInitials(const std::string& showTitle);

signals:
    void itemsChanged();

private:
    std::vector<QueueItem> items_;
    QueueTimings timings_;
};

}  // namespace quillary::ui
