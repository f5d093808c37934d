#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "QuillaryUI/Screens/Queue/QueueItem.hpp"

class QMenu;
class QTableView;
class QVBoxLayout;

namespace quillary::ui {

class QueueActions;
class QueueTableDelegate;
class QueueTableModel;
class QueueTableProxy;

// The table of the coming-up episodes: sortable by show, title and ETA,
// columns that move, resize and hide (all but Title), kept in the settings
// under the table name "queue"; multiple selection with a selection bar,
// a context menu and a confirmed removal for good. Title takes the width the
// other columns leave.
class QueueTableCard : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* layoutName = "queue";
    static constexpr int saveDelayMilliseconds = 400;

    // Without `keepsLayout` the default columns show and no change is saved.
    QueueTableCard(QueueActions& actions, std::vector<QueueItem> items, bool keepsLayout = true,
                   QWidget* parent = nullptr);

    // The rows change as the queue republishes them; the selection keeps its ids.
    void setItems(std::vector<QueueItem> items);
    QTableView* table() const { return table_; }
    // Row ids in display order.
    std::vector<std::string> sortedRows() const;
    const std::set<std::string>& selection() const { return selection_; }
    void setSelection(std::set<std::string> ids);
    // Defers the selected episodes; nothing without a selection.
    void removeSelected();
    // The menu for the rows under a point of the table's viewport.
    QMenu* contextMenuAt(const QPoint& position);
    // The header's menu of columns that can be hidden.
    QMenu* columnsMenu();
    QWidget* selectionBar() const { return selectionBar_; }
    QMessageBox* confirmDialog() const { return confirm_; }
    bool isColumnHidden(int column) const;

    // The column layout as stored: order, widths, visibility by column id.
    std::string encodedCustomization() const;
    // False when the text is not a layout of this table's columns.
    bool applyCustomization(const std::string& json);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void applyLook();
    void buildSelectionBar();
    void refreshSelectionBar();
    void syncViewSelection();
    void takeViewSelection();
    void applyDefaultLayout();
    void fitTitleColumn();
    void hover(int row);
    void scheduleSaveCustomization();
    void saveCustomization();
    void askFinalRemove(std::vector<std::string> guids);
    void forget(const std::vector<std::string>& guids);
    std::vector<std::string> selectedIds() const;
    std::vector<std::string> contextIdsAt(const QPoint& position) const;

    QueueActions& actions_;
    QueueTableModel* model_;
    QueueTableProxy* proxy_;
    QTableView* table_;
    QueueTableDelegate* delegate_;
    QVBoxLayout* layout_;
    QWidget* selectionBar_ = nullptr;
    std::set<std::string> selection_;
    std::vector<std::string> pendingFinalRemoveGuids_;
    QPointer<QMessageBox> confirm_;
    QTimer saveTimer_;
    bool keepsLayout_;
    bool restoringLayout_ = false;
    bool syncingSelection_ = false;
};

}  // namespace quillary::ui
