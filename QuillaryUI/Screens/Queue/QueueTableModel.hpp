#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "QuillaryUI/Screens/Queue/QueueItem.hpp"

namespace quillary::ui {

// The queue table's rows and its five columns, in the order the caller
// gives them.
class QueueTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { show, title, status, progress, eta, columnCount_ };
    // The row's guid, and the cell's value by which the column sorts.
    static constexpr int idRole = Qt::UserRole + 1;
    static constexpr int sortRole = Qt::UserRole + 2;

    struct ColumnSpec {
        const char* titleKey;
        const char* id;
        bool sortable;
        bool hideable;
        int minimumWidth;
        int idealWidth;
        // Fixed columns have their ideal width only.
        bool fixed;
    };
    static const ColumnSpec& spec(int column);
    // The column of a customization id.
    static std::optional<int> columnOf(const std::string& id);

    explicit QueueTableModel(QObject* parent = nullptr);

    void setItems(std::vector<QueueItem> items);
    const std::vector<QueueItem>& items() const { return items_; }
    const QueueItem& item(int row) const { return items_.at(std::size_t(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<QueueItem> items_;
};

}  // namespace quillary::ui
