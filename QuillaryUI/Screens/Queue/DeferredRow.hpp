#pragma once

#include <functional>

#include <QWidget>

#include "QuillaryUI/Screens/Queue/QueueItem.hpp"

class QMenu;

namespace quillary::ui {

// One deferred episode: show block, episode title, "Up Next" and
// "Reschedule". A click elsewhere on the row selects or deselects it.
class DeferredRow : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onReinstate;
        std::function<void()> onAddToUpNext;
        std::function<void()> onFinalRemove;
        std::function<void()> onToggleSelect;
    };

    DeferredRow(QueueItem item, bool isSelected, Actions actions, QWidget* parent = nullptr);

    const QueueItem& item() const { return item_; }
    bool isSelected() const { return isSelected_; }
    bool isHovered() const { return isHovered_; }
    // The fill behind the row: selected beats hover.
    QColor background() const;
    // "Reschedule", "Add to Up Next", a divider, "Remove permanently…".
    QMenu* contextMenu();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QueueItem item_;
    bool isSelected_;
    Actions actions_;
    bool isHovered_ = false;
};

}  // namespace quillary::ui
