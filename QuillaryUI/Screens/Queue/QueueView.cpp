#include "QuillaryUI/Screens/Queue/QueueView.hpp"

#include <QGraphicsColorizeEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "QuillaryUI/Components/EmptyStateView.hpp"
#include "QuillaryUI/Components/FastHelp.hpp"
#include "QuillaryUI/Components/Hairline.hpp"
#include "QuillaryUI/Components/HelpBubble.hpp"
#include "QuillaryUI/Components/LowDiskPersistentStrip.hpp"
#include "QuillaryUI/Components/StatsBand.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/ScreenTopBarPublisher.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Screens/Queue/ControllerQueueActions.hpp"
#include "QuillaryUI/Screens/Queue/DeferredSection.hpp"
#include "QuillaryUI/Screens/Queue/FinishETAPill.hpp"
#include "QuillaryUI/Screens/Queue/IgnoredQueueActions.hpp"
#include "QuillaryUI/Screens/Queue/NowTranscribingRow.hpp"
#include "QuillaryUI/Screens/Queue/QueueController.hpp"
#include "QuillaryUI/Screens/Queue/QueueControls.hpp"
#include "QuillaryUI/Screens/Queue/QueueSectionHeader.hpp"
#include "QuillaryUI/Screens/Queue/QueueStatusStrip.hpp"
#include "QuillaryUI/Screens/Queue/QueueTableCard.hpp"
#include "QuillaryUI/Screens/Queue/UpNextList.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {
namespace {

// `content` inside side, top and bottom margins.
QWidget* padded(QWidget* content, int side, int top, int bottom, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(side, top, side, bottom);
    layout->setSpacing(0);
    content->setParent(holder);
    layout->addWidget(content);
    return holder;
}

std::vector<QueueItem> inLane(const std::vector<QueueItem>& items, QueueLane lane) {
    std::vector<QueueItem> rows;
    for (const QueueItem& item : items)
        if (item.lane == lane) rows.push_back(item);
    return rows;
}

}  // namespace

QueueView::QueueView(QueueController& controller, LowDiskWarningController* lowDisk, QWidget* parent)
    : QueueView(&controller, nullptr, lowDisk, parent) {}

QueueView::QueueView(QueueViewModel& viewModel, QWidget* parent) : QueueView(nullptr, &viewModel, nullptr, parent) {}

QueueView::QueueView(QueueController* controller, QueueViewModel* viewModel, LowDiskWarningController* lowDisk,
                     QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      viewModel_(viewModel),
      lowDisk_(lowDisk),
      topBarPublisher_(new ScreenTopBarPublisher([this] { return topBar(); }, this)) {
    if (controller_) {
        placeholder_ = std::make_unique<QueueViewModel>();
        viewModel_ = placeholder_.get();
        actions_ = std::make_unique<ControllerQueueActions>(*controller_);
        connect(controller_, &QueueController::assigned, this, [this](QueueController::Property property) {
            using P = QueueController::Property;
            const bool figuresOnly = property == P::started || property == P::elapsed || property == P::avgPerEp ||
                                     property == P::eta || property == P::finish || property == P::avgSecondsPerEpisode;
            // The run figures tick every second; a drag in Up Next must not lose its list.
            if (figuresOnly) refreshBand();
            else rebuild();
        });
    } else {
        actions_ = std::make_unique<IgnoredQueueActions>();
        connect(viewModel_, &QueueViewModel::itemsChanged, this, [this] { rebuild(); });
    }
    setAccessibleName(L("Queue"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Zezud::windowBG());
    setPalette(palette);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    if (lowDisk_) layout_->addWidget(padded(new LowDiskPersistentStrip(*lowDisk_, {}, {}), 16, 16, 0, this));
    rebuild();
}

QueueView::~QueueView() = default;

std::vector<QueueItem> QueueView::resolvedItems() const {
    return controller_ ? controller_->items() : viewModel_->items();
}

QueueStatusSummary QueueView::resolvedSummary() const {
    if (controller_)
        return QueueStatusSummary::derive(controller_->runState(), controller_->items(), controller_->completedInRun());
    const std::vector<QueueItem>& items = viewModel_->items();
    const bool working = std::any_of(items.begin(), items.end(), [](const QueueItem& item) {
        return item.status == EpisodeStatusUI::transcribing || item.status == EpisodeStatusUI::downloading;
    });
    return QueueStatusSummary::derive(working ? QueueRunState::running : QueueRunState::stopped, items,
                                      viewModel_->doneCount());
}

QueueRunState QueueView::barRunState() const { return controller_ ? controller_->runState() : QueueRunState::stopped; }

QueueTimings QueueView::timings() const {
    if (!controller_) return viewModel_->timings();
    return {controller_->started(), controller_->elapsed(), controller_->avgPerEp(), controller_->eta(),
            controller_->finish()};
}

std::optional<std::string> QueueView::finishTime() const {
    return controller_ ? controller_->finishTime() : std::nullopt;
}

ScreenTopBar QueueView::topBar() const {
    const std::string token = QueueControls::runStateName(barRunState()) + "|" + finishTime().value_or("");
    return {L("Queue"), [this] { return topBarActions(); }, QString::fromStdString(token)};
}

QWidget* QueueView::topBarActions() const {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    const std::optional<std::string> finish = finishTime();
    if (controller_ && barRunState() == QueueRunState::running && finish)
        row->addWidget(new FinishETAPill(QString::fromStdString(*finish), bar), 0, Qt::AlignVCenter);
    QPointer<const QueueView> self(this);
    auto* controls = new QueueControls(
        barRunState(), [self] { if (self) self->startOrResume(); },
        [self] { if (self) self->actions_->pause(); }, [self] { if (self) self->actions_->stop(); }, bar);
    controls->setObjectName("queue.controls");
    row->addWidget(controls, 0, Qt::AlignVCenter);
    return bar;
}

void QueueView::startOrResume() const {
    const QueueRunState state = barRunState();
    if (state == QueueRunState::paused || state == QueueRunState::pausing) actions_->resume();
    else actions_->start();
}

void QueueView::add(QWidget* section, int stretch) {
    layout_->addWidget(section, stretch);
    sections_.emplace_back(section);
}

void QueueView::clearSections() {
    for (const QPointer<QWidget>& section : sections_) {
        if (!section || section == table_ || section == deferred_) continue;
        // A section's own button may have started this redraw.
        section->hide();
        section->setParent(nullptr);
        section->deleteLater();
    }
    sections_.clear();
    if (table_) layout_->removeWidget(table_->parentWidget());
    if (deferred_) layout_->removeWidget(deferred_);
}

void QueueView::rebuild() {
    clearSections();
    const std::vector<QueueItem> items = resolvedItems();
    const QueueStatusSummary summary = resolvedSummary();
    const bool stripShown = summary.kind != QueueStatusSummary::Kind::idle || !items.empty();
    if (stripShown) addStatusStrip(summary);
    addBand(stripShown);
    addNowTranscribing(inLane(items, QueueLane::nowTranscribing));
    addUpNext(inLane(items, QueueLane::upNext));
    if (!items.empty()) addComingUp(inLane(items, QueueLane::comingUp));
    else addEmptyState();
    addDeferred();
    const QVariant token = topBar().stateToken;
    if (token != lastToken_) {
        lastToken_ = token;
        topBarPublisher_->publish();
    }
}

void QueueView::addStatusStrip(const QueueStatusSummary& summary) {
    QPointer<QueueView> self(this);
    auto* strip = new QueueStatusStrip(
        summary, [self] { if (self) self->actions_->start(); }, [self] { if (self) self->actions_->resume(); });
    add(padded(strip, 16, 16, 0, this));
}

void QueueView::refreshBand() {
    const auto found = std::find_if(sections_.begin(), sections_.end(), [](const QPointer<QWidget>& section) {
        return section && section->objectName() == "runFigures";
    });
    if (found == sections_.end()) return;
    QWidget* old = *found;
    QWidget* band = bandSection(bandAfterStrip_);
    delete layout_->replaceWidget(old, band);
    *found = band;
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
}

void QueueView::addBand(bool stripShown) {
    bandAfterStrip_ = stripShown;
    add(bandSection(stripShown));
}

QWidget* QueueView::bandSection(bool stripShown) {
    const QueueTimings t = timings();
    auto text = [](const std::string& value) { return QString::fromStdString(value); };
    auto* band = new StatsBand({{text(t.started), L("Started")},
                                {text(t.elapsed), L("Elapsed")},
                                {text(t.avgPerEp), L("Avg / ep")},
                                {text(t.eta), L("ETA")},
                                {text(t.finish), L("Finish")}},
                               StatsBand::Style::compact);
    fastHelp(band, bandHelp(barRunState()));
    QWidget* holder = padded(band, 16, stripShown ? 8 : 16, 12, this);
    if (!(controller_ && barRunState() == QueueRunState::running)) {
        auto* grey = new QGraphicsColorizeEffect(band);
        grey->setColor(QColor(128, 128, 128));
        grey->setStrength(1);
        band->setGraphicsEffect(grey);
        auto* dim = new QGraphicsOpacityEffect(holder);
        dim->setOpacity(0.55);
        holder->setGraphicsEffect(dim);
    }
    holder->setObjectName("runFigures");
    return holder;
}

void QueueView::addNowTranscribing(const std::vector<QueueItem>& rows) {
    if (rows.empty()) return;
    add(new QueueSectionHeader(L("Now transcribing"), this));
    auto* stack = new QWidget(this);
    stack->setObjectName("nowTranscribing");
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 2, 0, 10);
    layout->setSpacing(0);
    for (const QueueItem& item : rows) {
        layout->addWidget(new NowTranscribingRow(item, stack));
        if (item.id != rows.back().id) layout->addWidget(new Hairline(QColor(Zezud::hairSoft()), 0.5, 16, stack));
    }
    add(stack);
}

void QueueView::addUpNext(const std::vector<QueueItem>& rows) {
    if (rows.empty()) return;
    add(new QueueSectionHeader(L("Up Next"), this));
    add(padded(new UpNextList(*actions_, rows), 0, 0, 10, this));
}

void QueueView::addComingUp(const std::vector<QueueItem>& rows) {
    add(new QueueSectionHeader(L("Coming up"), this));
    if (table_) {
        table_->setItems(rows);
        layout_->addWidget(table_->parentWidget(), 1);
        return;
    }
    // Over a fixed model the table keeps no layout of the user's.
    table_ = new QueueTableCard(*actions_, rows, useLiveController());
    layout_->addWidget(padded(table_, 16, 0, 16, this), 1);
}

void QueueView::addEmptyState() {
    if (table_) {
        // No rows at all: the table's state goes with it.
        QWidget* holder = table_->parentWidget();
        holder->hide();
        holder->setParent(nullptr);
        holder->deleteLater();
        table_ = nullptr;
    }
    add(new EmptyStateView("tray", L("Queue is empty"),
                           L("Transcriptions you start will appear here. Subscribe to shows or import a file to begin."),
                           EmptyStateView::CallToAction{L("Add Source"),
                                                        [] {
                                                            AppNotificationCenter::shared().post(
                                                                openAddSourceNotification,
                                                                {{"source", "queue.emptyState"}});
                                                        }},
                           false, this),
        1);
}

void QueueView::addDeferred() {
    if (!controller_ || controller_->deferredItems().empty()) {
        if (deferred_) {
            deferred_->hide();
            deferred_->setParent(nullptr);
            deferred_->deleteLater();
            deferred_ = nullptr;
        }
        return;
    }
    if (deferred_) deferred_->setItems(controller_->deferredItems());
    else deferred_ = new DeferredSection(*actions_, controller_->deferredItems(), this);
    layout_->addWidget(deferred_);
}

}  // namespace quillary::ui
