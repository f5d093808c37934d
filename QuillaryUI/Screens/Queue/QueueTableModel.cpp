#include "QuillaryUI/Screens/Queue/QueueTableModel.hpp"

#include <array>

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Queue/QueueEtaSeconds.hpp"

namespace quillary::ui {
namespace {

const std::array<QueueTableModel::ColumnSpec, QueueTableModel::columnCount_> specs = {{
    {"Show", "show", true, true, 170, 170, true},
    {"Title", "title", true, false, 180, 320, false},
    {"Status", "status", false, true, 90, 120, false},
    {"Progress", "progress", false, true, 120, 210, false},
    {"ETA", "eta", true, true, 60, 84, false},
}};

}  // namespace

const QueueTableModel::ColumnSpec& QueueTableModel::spec(int column) { return specs.at(std::size_t(column)); }

std::optional<int> QueueTableModel::columnOf(const std::string& id) {
    for (int column = 0; column < columnCount_; ++column)
        if (id == specs[std::size_t(column)].id) return column;
    return std::nullopt;
}

QueueTableModel::QueueTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void QueueTableModel::setItems(std::vector<QueueItem> items) {
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

int QueueTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

int QueueTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant QueueTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const QueueItem& row = item(index.row());
    if (role == idRole) return QString::fromStdString(row.id);
    if (role == sortRole) {
        switch (index.column()) {
            case show: return QString::fromStdString(row.showTitle);
            case title: return QString::fromStdString(row.episodeTitle);
            // By the time it stands for, not by its text: "10m" after "9m".
            case eta: {
                const std::optional<double> seconds = QueueEtaSeconds::parse(row.eta);
                return seconds ? QVariant(*seconds) : QVariant();
            }
            default: return {};
        }
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    switch (index.column()) {
        case show: return QString::fromStdString(row.showTitle);
        case title: return QString::fromStdString(row.episodeTitle);
        case status: return L(labelKey(row.status));
        case progress: return {};
        case eta: return QString::fromStdString(row.eta);
        default: return {};
    }
}

QVariant QueueTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount_) return {};
    return L(spec(section).titleKey);
}

}  // namespace quillary::ui
