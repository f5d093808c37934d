#include "QuillaryUI/Screens/Queue/QueueTableCard.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "QuillaryUI/Components/SecondaryButton.hpp"
#include "QuillaryUI/Components/Table/TableLayoutStore.hpp"
#include "QuillaryUI/Components/TextButton.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Queue/FinalRemoveConfirmation.hpp"
#include "QuillaryUI/Screens/Queue/QueueActions.hpp"
#include "QuillaryUI/Screens/Queue/QueueTableDelegate.hpp"
#include "QuillaryUI/Screens/Queue/QueueTableModel.hpp"
#include "QuillaryUI/Screens/Queue/QueueTableProxy.hpp"
#include "QuillaryUI/Theme/Appearance.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

// The selection bar's fill with its hairline along the foot.
class BarPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(Zezud::accentSoft()));
        painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(Zezud::hair()));
    }
};

}  // namespace

QueueTableCard::QueueTableCard(QueueActions& actions, std::vector<QueueItem> items, bool keepsLayout, QWidget* parent)
    : QWidget(parent),
      actions_(actions),
      model_(new QueueTableModel(this)),
      proxy_(new QueueTableProxy(this)),
      keepsLayout_(keepsLayout) {
    model_->setItems(std::move(items));
    proxy_->setSourceModel(model_);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    table_ = new QTableView(this);
    table_->setModel(proxy_);
    delegate_ = new QueueTableDelegate(table_);
    table_->setItemDelegate(delegate_);
    table_->setMouseTracking(true);
    table_->viewport()->installEventFilter(this);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setShowGrid(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(34);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->installEventFilter(this);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setSortingEnabled(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setFont(ZezudFont::system(11, QFont::DemiBold));
    applyLook();
    connect(&AppearanceSetting::shared(), &AppearanceSetting::changed, this, &QueueTableCard::applyLook);
    layout_->addWidget(table_, 1);

    applyDefaultLayout();
    const std::optional<std::string> stored =
        keepsLayout_ ? TableLayoutStore::load(layoutName).customization : std::nullopt;
    if (stored && !applyCustomization(*stored)) applyDefaultLayout();

    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(saveDelayMilliseconds);
    connect(&saveTimer_, &QTimer::timeout, this, &QueueTableCard::saveCustomization);
    connect(header, &QHeaderView::sectionMoved, this, &QueueTableCard::scheduleSaveCustomization);
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        // Title's width follows the others and the table's.
        if (column == QueueTableModel::title) return;
        fitTitleColumn();
        scheduleSaveCustomization();
    });
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& at) {
        QMenu* menu = columnsMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(header->mapToGlobal(at));
    });
    // A click on Status or Progress leaves the order as it was.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this, header](int column, Qt::SortOrder) {
        if (column < 0 || QueueTableModel::spec(column).sortable) return;
        const QSignalBlocker quiet(header);
        header->setSortIndicator(proxy_->sortColumn(), proxy_->sortOrder());
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &QueueTableCard::takeViewSelection);
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = contextMenuAt(at);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (menu->isEmpty()) {
            menu->deleteLater();
            return;
        }
        menu->popup(table_->viewport()->mapToGlobal(at));
    });
}

void QueueTableCard::applyLook() {
    auto hex = [](const DynamicColor& color) { return QColor(color).name(QColor::HexArgb); };
    // Thin scroll indicators in the ink, so the dark look has no light bars.
    table_->setStyleSheet(QString("QTableView { background: transparent; border: none; }"
                                  "QHeaderView { background: transparent; }"
                                  "QHeaderView::section { background: %1; color: %2; border: none;"
                                  " border-bottom: 1px solid %3; padding: 4px 8px; }"
                                  "QScrollBar { background: transparent; }"
                                  "QScrollBar:vertical { width: 8px; margin: 4px 2px 4px 0; }"
                                  "QScrollBar:horizontal { height: 8px; margin: 0 4px 2px 4px; }"
                                  "QScrollBar::handle { background: %4; border-radius: 3px; }"
                                  "QScrollBar::handle:vertical { min-height: 24px; }"
                                  "QScrollBar::handle:horizontal { min-width: 24px; }"
                                  "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                                  "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                              .arg(hex(Zezud::columnHeader()), hex(Zezud::ink3()), hex(Zezud::hair()),
                                   Zezud::ink3().withOpacity(0.5).name(QColor::HexArgb)));
    update();
}

void QueueTableCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(table_->geometry()).adjusted(0.25, 0.25, -0.25, -0.25);
    const QPainterPath shape = Shapes::roundedRect(frame, Zezud::Radius::card);
    painter.fillPath(shape, QColor(Zezud::glass()));
    Shapes::stroke(painter, shape, Zezud::hair(), 0.5);
}

void QueueTableCard::setItems(std::vector<QueueItem> items) {
    model_->setItems(std::move(items));
    syncViewSelection();
}

std::vector<std::string> QueueTableCard::sortedRows() const {
    std::vector<std::string> ids;
    for (int row = 0; row < proxy_->rowCount(); ++row)
        ids.push_back(proxy_->index(row, 0).data(QueueTableModel::idRole).toString().toStdString());
    return ids;
}

void QueueTableCard::setSelection(std::set<std::string> ids) {
    selection_ = std::move(ids);
    syncViewSelection();
    refreshSelectionBar();
}

void QueueTableCard::removeSelected() {
    if (selection_.empty()) return;
    const std::vector<std::string> ids = selectedIds();
    setSelection({});
    actions_.removeFromQueue(ids);
}

std::vector<std::string> QueueTableCard::contextIdsAt(const QPoint& position) const {
    const QModelIndex index = table_->indexAt(position);
    if (!index.isValid()) return {};
    const std::string id = index.data(QueueTableModel::idRole).toString().toStdString();
    if (selection_.count(id)) return selectedIds();
    return {id};
}

QMenu* QueueTableCard::contextMenuAt(const QPoint& position) {
    auto* menu = new QMenu(this);
    const std::vector<std::string> ids = contextIdsAt(position);
    if (ids.empty()) return menu;
    connect(menu->addAction(L("Transcribe Next")), &QAction::triggered, this, [this, ids] {
        actions_.playNext(ids);
        forget(ids);
    });
    connect(menu->addAction(L("Add to Up Next")), &QAction::triggered, this, [this, ids] {
        actions_.addToUpNext(ids);
        forget(ids);
    });
    menu->addSeparator();
    connect(menu->addAction(L("Defer %lld episodes", {(long long)ids.size()})), &QAction::triggered, this,
            [this, ids] {
                actions_.removeFromQueue(ids);
                forget(ids);
            });
    connect(menu->addAction(L("Remove permanently…")), &QAction::triggered, this, [this, ids] { askFinalRemove(ids); });
    if (ids.size() == 1) {
        menu->addSeparator();
        const std::string guid = ids.front();
        connect(menu->addAction(L("Stop queue after this episode")), &QAction::triggered, this,
                [this, guid] { actions_.stopQueueAfter(guid); });
    }
    return menu;
}

QMenu* QueueTableCard::columnsMenu() {
    auto* menu = new QMenu(this);
    for (int column = 0; column < QueueTableModel::columnCount_; ++column) {
        const QueueTableModel::ColumnSpec& spec = QueueTableModel::spec(column);
        if (!spec.hideable) continue;
        QAction* entry = menu->addAction(L(spec.titleKey));
        entry->setCheckable(true);
        entry->setChecked(!table_->isColumnHidden(column));
        connect(entry, &QAction::toggled, this, [this, column](bool shown) {
            table_->setColumnHidden(column, !shown);
            fitTitleColumn();
            scheduleSaveCustomization();
        });
    }
    return menu;
}

bool QueueTableCard::isColumnHidden(int column) const { return table_->isColumnHidden(column); }

std::string QueueTableCard::encodedCustomization() const {
    const QHeaderView* header = table_->horizontalHeader();
    nlohmann::ordered_json columns = nlohmann::ordered_json::array();
    for (int visual = 0; visual < QueueTableModel::columnCount_; ++visual) {
        const int column = header->logicalIndex(visual);
        columns.push_back({{"id", QueueTableModel::spec(column).id},
                           {"visible", !header->isSectionHidden(column)},
                           {"width", header->sectionSize(column)}});
    }
    return nlohmann::ordered_json{{"columns", columns}}.dump();
}

bool QueueTableCard::applyCustomization(const std::string& json) {
    const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("columns") || !parsed["columns"].is_array())
        return false;
    struct Entry {
        int column;
        bool visible;
        std::optional<int> width;
    };
    std::vector<Entry> entries;
    std::set<int> seen;
    for (const nlohmann::json& stored : parsed["columns"]) {
        if (!stored.is_object() || !stored.contains("id") || !stored["id"].is_string()) return false;
        const std::optional<int> column = QueueTableModel::columnOf(stored["id"].get<std::string>());
        if (!column || !seen.insert(*column).second) return false;
        const bool visible = !stored.contains("visible") || !stored["visible"].is_boolean() || stored["visible"].get<bool>();
        std::optional<int> width;
        if (stored.contains("width") && stored["width"].is_number_integer()) width = stored["width"].get<int>();
        entries.push_back({*column, visible, width});
    }
    if (entries.size() != std::size_t(QueueTableModel::columnCount_)) return false;
    const QSignalBlocker quiet(table_->horizontalHeader());
    QHeaderView* header = table_->horizontalHeader();
    for (int visual = 0; visual < int(entries.size()); ++visual) {
        const Entry& entry = entries[std::size_t(visual)];
        header->moveSection(header->visualIndex(entry.column), visual);
        // Title always shows, whatever the file says.
        header->setSectionHidden(entry.column, !entry.visible && QueueTableModel::spec(entry.column).hideable);
        const QueueTableModel::ColumnSpec& spec = QueueTableModel::spec(entry.column);
        if (entry.width && !spec.fixed) header->resizeSection(entry.column, std::max(*entry.width, spec.minimumWidth));
    }
    fitTitleColumn();
    return true;
}

void QueueTableCard::applyDefaultLayout() {
    const QSignalBlocker quiet(table_->horizontalHeader());
    QHeaderView* header = table_->horizontalHeader();
    for (int column = 0; column < QueueTableModel::columnCount_; ++column) {
        const QueueTableModel::ColumnSpec& spec = QueueTableModel::spec(column);
        header->moveSection(header->visualIndex(column), column);
        header->setSectionHidden(column, false);
        header->resizeSection(column, spec.idealWidth);
        header->setSectionResizeMode(column, spec.fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    header->setMinimumSectionSize(60);
    fitTitleColumn();
}

// Title stretches over what the other columns leave; where that is less
// than its minimum it keeps the minimum and the table scrolls sideways.
void QueueTableCard::fitTitleColumn() {
    QHeaderView* header = table_->horizontalHeader();
    int others = 0;
    for (int column = 0; column < QueueTableModel::columnCount_; ++column)
        if (column != QueueTableModel::title && !header->isSectionHidden(column)) others += header->sectionSize(column);
    const int minimum = QueueTableModel::spec(QueueTableModel::title).minimumWidth;
    const bool roomy = table_->viewport()->width() - others >= minimum;
    header->setSectionResizeMode(QueueTableModel::title, roomy ? QHeaderView::Stretch : QHeaderView::Interactive);
    if (!roomy) header->resizeSection(QueueTableModel::title, minimum);
}

void QueueTableCard::hover(int row) {
    if (row == delegate_->hoveredRow()) return;
    delegate_->setHoveredRow(row);
    table_->viewport()->update();
}

void QueueTableCard::scheduleSaveCustomization() {
    if (keepsLayout_) saveTimer_.start();
}

void QueueTableCard::saveCustomization() {
    TableLayout layout = TableLayoutStore::load(layoutName);
    layout.customization = encodedCustomization();
    TableLayoutStore::save(layoutName, layout);
}

void QueueTableCard::buildSelectionBar() {
    if (selection_.empty()) return;
    auto* bar = new BarPanel(this);
    bar->setObjectName("selectionBar");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(10);
    row->addWidget(new TokenLabel(L("%lld selected", {(long long)selection_.size()}),
                                  ZezudFont::system(12, QFont::Medium), Zezud::ink2(), bar));
    row->addStretch(1);
    row->addWidget(new SecondaryButton(L("Transcribe Next"), std::nullopt, [this] {
        const auto ids = selectedIds();
        setSelection({});
        actions_.playNext(ids);
    }, bar));
    row->addWidget(new SecondaryButton(L("Add to Up Next"), std::nullopt, [this] {
        const auto ids = selectedIds();
        setSelection({});
        actions_.addToUpNext(ids);
    }, bar));
    row->addWidget(new SecondaryButton(L("Defer"), std::nullopt, [this] { removeSelected(); }, bar));
    row->addWidget(new SecondaryButton(L("Remove permanently…"), std::nullopt, [this] { askFinalRemove(selectedIds()); }, bar));
    auto* clear = new TextButton(L("Clear"), ZezudFont::system(12), Zezud::accent(), bar);
    connect(clear, &QAbstractButton::clicked, this, [this] { setSelection({}); });
    row->addWidget(clear);
    layout_->insertWidget(0, bar);
    selectionBar_ = bar;
}

void QueueTableCard::refreshSelectionBar() {
    // The bar may hold the button whose click led here, so it goes later.
    if (selectionBar_) {
        selectionBar_->hide();
        selectionBar_->setParent(nullptr);
        selectionBar_->deleteLater();
        selectionBar_ = nullptr;
    }
    buildSelectionBar();
}

void QueueTableCard::syncViewSelection() {
    syncingSelection_ = true;
    QItemSelection rows;
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        const QModelIndex index = proxy_->index(row, 0);
        if (selection_.count(index.data(QueueTableModel::idRole).toString().toStdString()))
            rows.select(index, proxy_->index(row, QueueTableModel::columnCount_ - 1));
    }
    table_->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    syncingSelection_ = false;
}

void QueueTableCard::takeViewSelection() {
    if (syncingSelection_) return;
    // Ids of rows that have left the table stay selected until acted on.
    std::set<std::string> ids;
    std::set<std::string> shown;
    for (int row = 0; row < proxy_->rowCount(); ++row)
        shown.insert(proxy_->index(row, 0).data(QueueTableModel::idRole).toString().toStdString());
    for (const std::string& id : selection_)
        if (!shown.count(id)) ids.insert(id);
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        ids.insert(index.data(QueueTableModel::idRole).toString().toStdString());
    selection_ = std::move(ids);
    refreshSelectionBar();
}

void QueueTableCard::askFinalRemove(std::vector<std::string> guids) {
    pendingFinalRemoveGuids_ = std::move(guids);
    delete confirm_;
    confirm_ = new FinalRemoveConfirmation(pendingFinalRemoveGuids_.size(), [this](bool confirmed) {
        std::vector<std::string> removed = std::move(pendingFinalRemoveGuids_);
        pendingFinalRemoveGuids_.clear();
        if (!confirmed) return;
        actions_.finalRemove(removed);
        forget(removed);
    }, this);
}

void QueueTableCard::forget(const std::vector<std::string>& guids) {
    std::set<std::string> kept = selection_;
    for (const std::string& guid : guids) kept.erase(guid);
    setSelection(std::move(kept));
}

std::vector<std::string> QueueTableCard::selectedIds() const { return {selection_.begin(), selection_.end()}; }

bool QueueTableCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport()) {
        if (event->type() == QEvent::MouseMove)
            hover(table_->rowAt(static_cast<QMouseEvent*>(event)->position().toPoint().y()));
        else if (event->type() == QEvent::Leave) hover(-1);
        else if (event->type() == QEvent::Resize) fitTitleColumn();
        return QWidget::eventFilter(watched, event);
    }
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Delete) || key->key() == Qt::Key_Backspace) {
            removeSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillary::ui
