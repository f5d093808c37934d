#include "QuillaryUI/Screens/CommandPalette/CommandPaletteSheet.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryUI/Components/SymbolView.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Screens/CommandPalette/CommandPaletteResults.hpp"
#include "QuillaryUI/Theme/Appearance.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr const char* component = "CommandPalette";
constexpr int scrollMilliseconds = 120;

// The platform's ease-in-out: slow at both ends.
QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

void post(const char* name, const QVariantMap& userInfo) { AppNotificationCenter::shared().post(name, userInfo); }

// Runs after the tab switch asked for in this pass has reached its screen.
void postOnNextTurn(const char* name, const QVariantMap& userInfo) {
    AppNotificationCenter::shared().postNextTurn(name, userInfo);
}

}  // namespace

CommandPaletteSheet::CommandPaletteSheet(PresentedBinding isPresented, const LiveDataLoader* liveData,
                                         TextAction navigate, TextAction addSource, Action openOneOff,
                                         Action refreshAll, Action toggleMode, Action checkForUpdates,
                                         QWidget* parent)
    : QWidget(parent), isPresented_(std::move(isPresented)), liveData_(liveData), navigate_(std::move(navigate)) {
    buildCommands(std::move(addSource), std::move(openOneOff), std::move(refreshAll), std::move(toggleMode),
                  std::move(checkForUpdates));
    buildLayout();
    displaySections();
}

CommandPaletteSheet::~CommandPaletteSheet() = default;

void CommandPaletteSheet::buildLayout() {
    setFixedSize(width, height);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 14, 16, 14);
    searchRow->setSpacing(8);
    searchRow->addWidget(new SymbolView("magnifyingglass", 14, Zezud::ink3(), this));
    search_ = new QLineEdit(this);
    search_->setFrame(false);
    search_->setPlaceholderText(L("Type a command or search…"));
    search_->setFont(ZezudFont::system(15));
    search_->setAccessibleName(L("Command palette search"));
    QPalette palette = search_->palette();
    palette.setColor(QPalette::Text, QColor(Zezud::ink()));
    palette.setColor(QPalette::PlaceholderText, QColor(Zezud::ink3()));
    palette.setColor(QPalette::Base, Qt::transparent);
    search_->setPalette(palette);
    search_->installEventFilter(this);
    searchRow->addWidget(search_, 1);
    column->addLayout(searchRow);

    auto* hairline = new QWidget(this);
    hairline->setFixedHeight(1);
    hairline->setAutoFillBackground(true);
    QPalette hair = hairline->palette();
    hair.setColor(QPalette::Window, QColor(Zezud::hair()));
    hairline->setPalette(hair);
    column->addWidget(hairline);

    results_ = new CommandPaletteResults([this](int index) { clickRow(index); });
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    styleScrollIndicator();
    connect(&AppearanceSetting::shared(), &AppearanceSetting::changed, this, [this] { styleScrollIndicator(); });
    scroll_->setWidget(results_);
    scrollAnimation_ = new QPropertyAnimation(scroll_->verticalScrollBar(), "value", this);
    scrollAnimation_->setDuration(scrollMilliseconds);
    scrollAnimation_->setEasingCurve(easeInOut());
    // The scroll area fills what it holds; the sheet's own colour shows through.
    results_->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    empty_ = new QLabel(L("No matching commands"), this);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setFont(ZezudFont::system(12.5));
    QPalette emptyPalette = empty_->palette();
    emptyPalette.setColor(QPalette::WindowText, QColor(Zezud::ink3()));
    empty_->setPalette(emptyPalette);
    column->addWidget(empty_, 1);

    connect(search_, &QLineEdit::textChanged, this, [this] { queryChanged(); });
}

void CommandPaletteSheet::styleScrollIndicator() {
    const QColor handle = Zezud::ink3().withOpacity(0.5);
    scroll_->verticalScrollBar()->setStyleSheet(
        QString("QScrollBar:vertical { background: transparent; width: 8px; margin: 4px 2px 4px 0; }"
                "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(handle.name(QColor::HexArgb)));
}

QString CommandPaletteSheet::query() const { return search_ ? search_->text() : QString(); }

void CommandPaletteSheet::setQuery(const QString& query) { search_->setText(query); }

void CommandPaletteSheet::queryChanged() {
    displaySections();
    select(0);
}

void CommandPaletteSheet::displaySections() {
    const std::vector<Section> sections = groupedFiltered();
    results_->setSections(sections);
    results_->setSelectedIndex(selectedIndex_);
    scroll_->setVisible(!sections.empty());
    empty_->setVisible(sections.empty());
}

void CommandPaletteSheet::select(int index) {
    if (index == selectedIndex_) return;
    selectedIndex_ = index;
    results_->setSelectedIndex(index);
    scrollToSelection();
}

void CommandPaletteSheet::scrollToSelection() {
    if (selectedIndex_ < 0 || selectedIndex_ >= results_->rowCount()) return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int centred = results_->rowRect(selectedIndex_).center().y() - scroll_->viewport()->height() / 2;
    scrollAnimation_->stop();
    scrollAnimation_->setStartValue(bar->value());
    scrollAnimation_->setEndValue(std::clamp(centred, bar->minimum(), bar->maximum()));
    scrollAnimation_->start();
}

void CommandPaletteSheet::moveSelection(int step) {
    const int count = int(filteredRows().size());
    if (count == 0) return;
    select(std::clamp(selectedIndex_ + step, 0, count - 1));
}

void CommandPaletteSheet::clickRow(int flatIndex) {
    select(flatIndex);
    runSelected();
}

void CommandPaletteSheet::runSelected() {
    const std::vector<PaletteRow> rows = filteredRows();
    if (selectedIndex_ < 0 || selectedIndex_ >= int(rows.size())) {
        isPresented_(false);
        return;
    }
    const PaletteRow row = rows[std::size_t(selectedIndex_)];
    isPresented_(false);
    run(row);
}

void CommandPaletteSheet::run(const PaletteRow& row) {
    switch (row.kind()) {
    case PaletteRow::Kind::command: {
        const auto& command = std::get<CommandPaletteEntry>(row.item);
        Log::debug(component, "Command palette entry executed", {{"id", command.id}});
        const auto action = actions_.find(command.id);
        if (action != actions_.end() && action->second) action->second();
        break;
    }
    case PaletteRow::Kind::setting: {
        const auto& entry = std::get<CommandPaletteSettingsEntry>(row.item);
        const std::string intent(rawValue(entry.intent));
        Log::info(component, "Command palette: navigate to Settings result", {{"title", entry.title}, {"intent", intent}});
        navigate_("Settings");
        QVariantMap info{{"intent", QString::fromStdString(intent)}};
        if (entry.anchor) info.insert("anchor", QString::fromStdString(*entry.anchor));
        postOnNextTurn("quillary.openSettingsSection", info);
        break;
    }
    case PaletteRow::Kind::show: {
        const auto& item = std::get<ShowsViewModel::ShowItem>(row.item);
        Log::info(component, "Command palette: navigate to Shows result", {{"slug", item.show.slug}});
        navigate_("Shows");
        postOnNextTurn("quillary.selectShow", {{"slug", QString::fromStdString(item.show.slug)}});
        break;
    }
    case PaletteRow::Kind::transcript: {
        const auto& episode = std::get<TranscribedEpisodeRef>(row.item);
        Log::info(component, "Command palette: navigate to Transcripts result", {{"guid", episode.guid}});
        post("quillary.showLibraryTranscript", {{"guid", QString::fromStdString(episode.guid)}});
        break;
    }
    }
}

bool CommandPaletteSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched != search_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Down: moveSelection(1); return true;
    case Qt::Key_Up: moveSelection(-1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: runSelected(); return true;
    case Qt::Key_Escape: isPresented_(false); return true;
    default: return QWidget::eventFilter(watched, event);
    }
}

void CommandPaletteSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    search_->setFocus(Qt::OtherFocusReason);
}

void CommandPaletteSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Shapes::roundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 16);
    painter.fillPath(shape, QColor(Zezud::sheetBG()));
    painter.setPen(QPen(QColor(Zezud::hair()), 0.5));
    painter.drawPath(shape);
}

}  // namespace quillary::ui
