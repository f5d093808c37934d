#include "QuillaryUI/Screens/Queue/QueueTableProxy.hpp"

#include "QuillaryUI/Screens/Queue/QueueTableModel.hpp"

namespace quillary::ui {

QueueTableProxy::QueueTableProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(QueueTableModel::sortRole);
    setDynamicSortFilter(true);
}

void QueueTableProxy::sort(int column, Qt::SortOrder order) {
    if (column >= 0 && !QueueTableModel::spec(column).sortable) return;
    QSortFilterProxyModel::sort(column, order);
}

bool QueueTableProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QVariant a = left.data(QueueTableModel::sortRole);
    const QVariant b = right.data(QueueTableModel::sortRole);
    if (left.column() == QueueTableModel::eta) {
        // No estimate sorts after every estimate, whichever way the column runs.
        const bool descending = sortOrder() == Qt::DescendingOrder;
        if (!a.isValid() || !b.isValid()) return a.isValid() != descending && b.isValid() == descending;
        return a.toDouble() < b.toDouble();
    }
    return a.toString().compare(b.toString(), Qt::CaseSensitive) < 0;
}

}  // namespace quillary::ui
