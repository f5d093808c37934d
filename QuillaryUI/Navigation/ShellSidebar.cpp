#include "QuillaryUI/Navigation/ShellSidebar.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/SidebarItemRow.hpp"
#include "QuillaryUI/Navigation/SidebarSection.hpp"
#include "QuillaryUI/Navigation/SidebarSizingProbe.hpp"
#include "QuillaryUI/Navigation/SidebarSystemButton.hpp"
#include "QuillaryUI/Theme/Material.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

QFont wordmarkFont() { return ZezudFont::system(18, QFont::Bold); }

int wordmarkHeight() { return 12 + int(std::ceil(QFontMetricsF(wordmarkFont()).height())) + 8; }

// The footer: a divider with 4 points below it, 8 points above the edge.
constexpr int footerHeight = 1 + 4 + 8;

// The ultra-thin material at 60 % over the side glass. Beneath the column
// lies the window's background, which the material lifts and tints.
QColor materialLayer() {
    const QColor beneath = sourceOver(Zezud::glassSide(), Zezud::windowBG());
    QColor layer = Material::ultraThin().over(beneath);
    layer.setAlphaF(layer.alphaF() * 0.6f);
    return layer;
}

}  // namespace

ShellSidebar::ShellSidebar(BadgeFor badgeFor, QuickNavOrder quickNavOrder, QWidget* parent)
    : QWidget(parent), badgeFor_(std::move(badgeFor)), quickNavOrder_(std::move(quickNavOrder)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, wordmarkHeight(), 0, footerHeight);
    column->setSpacing(0);
    auto* list = new QVBoxLayout;
    list->setContentsMargins(12, 12, 12, 0);
    list->setSpacing(0);
    for (const SidebarSection& section : SidebarSection::all()) {
        for (SidebarItem item : section.items) {
            auto* row = new SidebarItemRow(item, this);
            connect(row, &QAbstractButton::clicked, this, [this, item] { emit itemClicked(item); });
            list->addWidget(row);
            tabRows_.push_back(row);
        }
    }
    column->addLayout(list);
    column->addStretch(1);
    auto* system = new QVBoxLayout;
    system->setContentsMargins(12, 0, 12, 4);
    system->setSpacing(6);
    for (SidebarItem item : {SidebarItem::settings, SidebarItem::help}) {
        auto* button = new SidebarSystemButton(item, this);
        connect(button, &QAbstractButton::clicked, this, [this, item] { emit itemClicked(item); });
        system->addWidget(button);
        systemButtons_.push_back(button);
    }
    column->addLayout(system);
    refreshBadges();
}

void ShellSidebar::setSelected(std::optional<SidebarItem> item) {
    selected_ = item;
    refreshBadges();
}

void ShellSidebar::setShowShortcutHints(bool shown) {
    showShortcutHints_ = shown;
    refreshBadges();
}

void ShellSidebar::refreshBadges() {
    const std::optional<std::string> order = quickNavOrder_ ? quickNavOrder_() : std::nullopt;
    for (SidebarItemRow* row : tabRows_) {
        const SidebarBadge badge = badgeFor_ ? badgeFor_(row->item()) : SidebarBadge::none();
        row->setState(selected_ == row->item(), badge, showShortcutHints_, order);
    }
    for (SidebarSystemButton* button : systemButtons_) {
        button->setState(selected_ == button->item(), showShortcutHints_);
    }
    update();
}

double ShellSidebar::contentWidth() const { return SidebarSizingProbe::width(badgeFor_); }

std::vector<SidebarItem> ShellSidebar::rows() const {
    std::vector<SidebarItem> items;
    for (SidebarItemRow* row : tabRows_) items.push_back(row->item());
    for (SidebarSystemButton* button : systemButtons_) items.push_back(button->item());
    return items;
}

QWidget* ShellSidebar::rowWidget(SidebarItem item) const {
    for (SidebarItemRow* row : tabRows_) {
        if (row->item() == item) return row;
    }
    for (SidebarSystemButton* button : systemButtons_) {
        if (button->item() == item) return button;
    }
    return nullptr;
}

QRect ShellSidebar::rowRect(SidebarItem item) const {
    const QWidget* widget = rowWidget(item);
    return widget ? widget->geometry() : QRect();
}

void ShellSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(Zezud::glassSide()));
    painter.fillRect(rect(), materialLayer());
    painter.setFont(wordmarkFont());
    painter.setPen(QColor(Zezud::ink()));
    painter.drawText(QRectF(14, 12, width() - 28, wordmarkHeight() - 20), Qt::AlignLeft | Qt::AlignVCenter,
                     L("quillary"));
    painter.fillRect(QRectF(6, height() - footerHeight, width() - 12, 1), QColor(Zezud::hairSoft()));
    painter.fillRect(QRectF(width() - 0.5, 0, 0.5, height()), QColor(Zezud::hair()));
}

}  // namespace quillary::ui
