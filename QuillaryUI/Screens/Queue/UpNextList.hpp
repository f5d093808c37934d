#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include <QListWidget>

#include "QuillaryUI/Screens/Queue/QueueItem.hpp"

class QMenu;

namespace quillary::ui {

class QueueActions;

// The Up Next lane in its stored order. Dragging rows sends the complete
// new order to the queue; the list itself never reorders: the new order
// shows when the screen hands it the refreshed rows.
class UpNextList : public QListWidget {
    Q_OBJECT
public:
    static constexpr int shortest = 80;
    static constexpr int tallest = 240;

    UpNextList(QueueActions& actions, std::vector<QueueItem> items, QWidget* parent = nullptr);

    const std::vector<QueueItem>& items() const { return items_; }
    // The ids after moving the rows at `sources` to just before the row
    // that stood at `destination` (the end when it equals the count), all
    // counted before the move; moved rows keep their relative order.
    static std::vector<std::string> movedOrder(const std::vector<std::string>& ids, const std::set<std::size_t>& sources,
                                               std::size_t destination);
    // The row's menu: "Move to bottom", "Remove from Up Next".
    QMenu* contextMenuFor(int row);
    QSize sizeHint() const override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::size_t destinationAt(const QPoint& position) const;
    bool carriesRows(const QDropEvent& event) const;

    QueueActions& actions_;
    std::vector<QueueItem> items_;
};

}  // namespace quillary::ui
