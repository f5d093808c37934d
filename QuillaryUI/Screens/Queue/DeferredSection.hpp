#pragma once

#include <set>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "QuillaryUI/Screens/Queue/QueueItem.hpp"

class QAbstractButton;
class QVBoxLayout;

namespace quillary::ui {

class QueueActions;

// The deferred episodes at the foot of the queue screen: a collapsible list
// (its state kept across launches) with selection, rescheduling, Up Next,
// and removal for good, which always asks first.
class DeferredSection : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* expandedKey = "queueDeferredSectionExpanded";

    DeferredSection(QueueActions& actions, std::vector<QueueItem> deferredItems, QWidget* parent = nullptr);

    // The rows change whenever the queue republishes them; the selection stays.
    void setItems(std::vector<QueueItem> deferredItems);
    bool isExpanded() const { return isExpanded_; }
    void setExpanded(bool expanded);
    const std::set<std::string>& selection() const { return selection_; }
    void toggleSelection(const std::string& guid);
    const std::vector<std::string>& pendingFinalRemoveGuids() const { return pendingFinalRemoveGuids_; }
    QAbstractButton* header() const { return header_; }
    // Open while a final removal waits for its answer.
    QMessageBox* confirmDialog() const { return confirm_; }

private:
    void rebuild();
    QWidget* selectionBar();
    std::vector<std::string> selectedIds() const;
    void askFinalRemove(std::vector<std::string> guids);
    void confirmFinalRemove();

    QueueActions& actions_;
    std::vector<QueueItem> items_;
    bool isExpanded_;
    std::set<std::string> selection_;
    std::vector<std::string> pendingFinalRemoveGuids_;
    QAbstractButton* header_;
    QWidget* body_ = nullptr;
    QVBoxLayout* layout_;
    QPointer<QMessageBox> confirm_;
};

}  // namespace quillary::ui
