#pragma once

#include <QSortFilterProxyModel>

namespace quillary::ui {

// The queue table's order: the caller's while no column is chosen; by
// show or title as plain text (case-sensitive, not locale-aware); by ETA
// as seconds, rows without an estimate last. Status and Progress do not
// sort.
class QueueTableProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit QueueTableProxy(QObject* parent = nullptr);

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

}  // namespace quillary::ui
