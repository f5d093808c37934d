#include "QuillaryUI/Screens/Queue/DeferredSection.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryUI/Components/SecondaryButton.hpp"
#include "QuillaryUI/Components/TextButton.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Queue/DeferredRow.hpp"
#include "QuillaryUI/Screens/Queue/FinalRemoveConfirmation.hpp"
#include "QuillaryUI/Screens/Queue/QueueActions.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

platform::userdefaults::UserDefaults userDefaults() { return platform::userdefaults::UserDefaults(Paths::userDefaultsURL()); }

// The chevron, "Deferred (n)" and the rest of the width, all one button.
class DeferredHeader : public QAbstractButton {
public:
    explicit DeferredHeader(QWidget* parent) : QAbstractButton(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    void setState(int count, bool expanded) {
        setText(L("Deferred (%lld)", {count}));
        setAccessibleName(text());
        setAccessibleDescription(L(expanded ? "Collapse" : "Expand"));
        expanded_ = expanded;
        update();
    }
    QSize sizeHint() const override {
        return {200, int(QFontMetricsF(ZezudFont::system(11, QFont::DemiBold)).height() + 16 + 0.5)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = SymbolImage::sideForFontSize(10);
        const QPointF centre(16 + side / 2, height() / 2.0);
        painter.save();
        painter.translate(centre);
        painter.rotate(expanded_ ? 90 : 0);
        painter.drawImage(QPointF(-side / 2, -side / 2),
                          SymbolImage::render("chevron.right", side, Zezud::ink3(), devicePixelRatioF()));
        painter.restore();
        painter.setFont(ZezudFont::system(11, QFont::DemiBold));
        painter.setPen(QColor(Zezud::ink3()));
        painter.drawText(QRectF(16 + side + 8, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    bool expanded_ = false;
};

// A fill that reaches to the edges, with an optional hairline at the foot.
class FilledPanel : public QWidget {
public:
    FilledPanel(DynamicColor fill, bool footLine, QWidget* parent)
        : QWidget(parent), fill_(std::move(fill)), footLine_(footLine) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(fill_));
        if (footLine_) painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(Zezud::hair()));
    }

private:
    DynamicColor fill_;
    bool footLine_;
};

QWidget* hairline(DynamicColor color, int inset, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(inset, 0, inset, 0);
    auto* line = new FilledPanel(std::move(color), false, holder);
    line->setFixedHeight(1);
    layout->addWidget(line);
    holder->setFixedHeight(1);
    return holder;
}

}  // namespace

DeferredSection::DeferredSection(QueueActions& actions, std::vector<QueueItem> deferredItems, QWidget* parent)
    : QWidget(parent), actions_(actions), items_(std::move(deferredItems)),
      isExpanded_(userDefaults().boolValue(expandedKey).value_or(false)) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Zezud::paneFillStrong());
    setPalette(palette);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(hairline(Zezud::hair(), 0, this));
    header_ = new DeferredHeader(this);
    connect(header_, &QAbstractButton::clicked, this, [this] { setExpanded(!isExpanded_); });
    layout_->addWidget(header_);
    rebuild();
}

void DeferredSection::setItems(std::vector<QueueItem> deferredItems) {
    items_ = std::move(deferredItems);
    rebuild();
}

void DeferredSection::setExpanded(bool expanded) {
    isExpanded_ = expanded;
    try {
        userDefaults().setBool(expandedKey, expanded);
    } catch (const std::exception& failure) {
        Log::warn("Queue", "DeferredSection: expansion not saved", {{"error", LogRedaction::errorLogText(failure)}});
    }
    rebuild();
}

void DeferredSection::toggleSelection(const std::string& guid) {
    if (!selection_.erase(guid)) selection_.insert(guid);
    rebuild();
}

void DeferredSection::rebuild() {
    static_cast<DeferredHeader*>(header_)->setState(int(items_.size()), isExpanded_);
    // The old rows may be the sender of this very change, so they go later.
    if (body_) {
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
        body_ = nullptr;
    }
    if (!isExpanded_) return;
    body_ = new QWidget(this);
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (!selection_.empty()) stack->addWidget(selectionBar());
    auto* scroll = new QScrollArea(body_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget;
    rows->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (const QueueItem& item : items_) {
        const std::string id = item.id;
        list->addWidget(new DeferredRow(item, selection_.count(id) > 0,
                                        {[this, id] { actions_.reinstate({id}); },
                                         [this, id] { actions_.reinstateToUpNext({id}); },
                                         [this, id] { askFinalRemove({id}); },
                                         [this, id] { toggleSelection(id); }},
                                        rows));
        if (id != items_.back().id) list->addWidget(hairline(Zezud::hairSoft(), 16, rows));
    }
    list->addStretch(1);
    scroll->setWidget(rows);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setMaximumHeight(220);
    scroll->setMinimumHeight(std::min(220, rows->sizeHint().height()));
    stack->addWidget(scroll);
    layout_->addWidget(body_);
}

QWidget* DeferredSection::selectionBar() {
    auto* bar = new FilledPanel(Zezud::accentSoft(), true, body_);
    bar->setObjectName("selectionBar");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(10);
    row->addWidget(new TokenLabel(L("%lld selected", {(long long)selection_.size()}),
                                  ZezudFont::system(12, QFont::Medium), Zezud::ink2(), bar));
    row->addStretch(1);
    row->addWidget(new SecondaryButton(L("Reschedule"), std::nullopt, [this] {
        const auto ids = selectedIds();
        selection_.clear();
        actions_.reinstate(ids);
        rebuild();
    }, bar));
    row->addWidget(new SecondaryButton(L("Add to Up Next"), std::nullopt, [this] {
        const auto ids = selectedIds();
        selection_.clear();
        actions_.reinstateToUpNext(ids);
        rebuild();
    }, bar));
    row->addWidget(new SecondaryButton(L("Remove permanently…"), std::nullopt, [this] { askFinalRemove(selectedIds()); }, bar));
    auto* clear = new TextButton(L("Clear"), ZezudFont::system(12), Zezud::accent(), bar);
    connect(clear, &QAbstractButton::clicked, this, [this] {
        selection_.clear();
        rebuild();
    });
    row->addWidget(clear);
    return bar;
}

std::vector<std::string> DeferredSection::selectedIds() const { return {selection_.begin(), selection_.end()}; }

void DeferredSection::askFinalRemove(std::vector<std::string> guids) {
    pendingFinalRemoveGuids_ = std::move(guids);
    delete confirm_;
    confirm_ = new FinalRemoveConfirmation(pendingFinalRemoveGuids_.size(), [this](bool confirmed) {
        if (confirmed) confirmFinalRemove();
        else pendingFinalRemoveGuids_.clear();
    }, this);
}

void DeferredSection::confirmFinalRemove() {
    const std::vector<std::string> guids = std::move(pendingFinalRemoveGuids_);
    pendingFinalRemoveGuids_.clear();
    actions_.finalRemove(guids);
    for (const std::string& guid : guids) selection_.erase(guid);
    rebuild();
}

}  // namespace quillary::ui
