#include "QuillaryUI/Screens/CommandPalette/CommandPaletteResults.hpp"

#include <cmath>
#include <map>

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Screens/CommandPalette/CommandPaletteRow.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr int listInset = 8;
constexpr int spacing = 2;
constexpr int sideInset = 10;

QFont headerFont(bool emphasized) {
    QFont font = ZezudFont::system(10.5, emphasized ? QFont::Bold : QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

int headerTopInset(bool emphasized) { return emphasized ? 12 : 6; }

int headerHeight(bool emphasized) {
    return headerTopInset(emphasized) + int(std::ceil(QFontMetricsF(headerFont(emphasized)).height())) + 2;
}

}  // namespace

CommandPaletteResults::CommandPaletteResults(std::function<void(int)> onClick, QWidget* parent)
    : QWidget(parent), onClick_(std::move(onClick)) {}

void CommandPaletteResults::setSections(const std::vector<CommandPaletteSheet::Section>& sections) {
    headers_.clear();
    for (const PlacedRow& placed : rows_) delete placed.view;
    rows_.clear();
    // A row's position is that of the first row with its id.
    std::map<std::string, int> firstIndexById;
    int flat = 0;
    for (const CommandPaletteSheet::Section& section : sections) {
        for (const CommandPaletteSheet::PaletteRow& row : section.entries) firstIndexById.try_emplace(row.id, flat++);
    }
    int y = listInset;
    auto advance = [&](int height) {
        const int top = y;
        y += height + spacing;
        return top;
    };
    for (const CommandPaletteSheet::Section& section : sections) {
        if (section.isFirstInTopGroup) {
            const int height = headerHeight(true);
            headers_.push_back({QString::fromStdString(section.group).toUpper(), true, advance(height), height});
        }
        if (section.subGroup) {
            const int height = headerHeight(false);
            headers_.push_back({QString::fromStdString(*section.subGroup).toUpper(), false, advance(height), height});
        }
        for (const CommandPaletteSheet::PaletteRow& row : section.entries) {
            const int index = firstIndexById[row.id];
            auto* view = new CommandPaletteRow(QString::fromStdString(row.title), QString::fromStdString(row.subtitle),
                                               row.systemImage, index, this);
            connect(view, &QAbstractButton::clicked, this, [this, index] { onClick_(index); });
            rows_.push_back({view, advance(CommandPaletteRow::rowHeight())});
        }
    }
    contentHeight_ = y - spacing + listInset;
    setMinimumHeight(contentHeight_);
    placeRows();
    for (const PlacedRow& placed : rows_) placed.view->show();
    updateGeometry();
    update();
}

void CommandPaletteResults::placeRows() {
    for (const PlacedRow& placed : rows_) {
        placed.view->setGeometry(listInset, placed.top, width() - 2 * listInset, CommandPaletteRow::rowHeight());
    }
}

void CommandPaletteResults::setSelectedIndex(int index) {
    for (const PlacedRow& placed : rows_) placed.view->setHighlighted(placed.view->flatIndex() == index);
}

CommandPaletteRow* CommandPaletteResults::row(int flatIndex) const {
    for (const PlacedRow& placed : rows_) {
        if (placed.view->flatIndex() == flatIndex) return placed.view;
    }
    return nullptr;
}

QRect CommandPaletteResults::rowRect(int flatIndex) const {
    const CommandPaletteRow* found = row(flatIndex);
    return found ? found->geometry() : QRect();
}

QStringList CommandPaletteResults::headers() const {
    QStringList texts;
    for (const Header& header : headers_) texts << header.text;
    return texts;
}

QSize CommandPaletteResults::sizeHint() const { return QSize(CommandPaletteSheet::width, contentHeight_); }

void CommandPaletteResults::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Header& header : headers_) {
        const QRect text(listInset + sideInset, header.top + headerTopInset(header.emphasized),
                         width() - 2 * (listInset + sideInset), header.height - headerTopInset(header.emphasized) - 2);
        painter.setFont(headerFont(header.emphasized));
        painter.setPen(QColor(header.emphasized ? Zezud::ink2() : Zezud::ink3()));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, header.text);
    }
}

void CommandPaletteResults::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeRows();
}

}  // namespace quillary::ui
