#include "QuillaryUI/Screens/CommandPalette/CommandPaletteResults.hpp"

#include <map>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr int listInset = 8;
constexpr int spacing = 2;
constexpr int sideInset = 10;
constexpr int rowVertical = 7;
constexpr int iconFrame = 18;
constexpr int iconGap = 10;
constexpr double iconSize = 13;

QFont headerFont(bool emphasized) {
    QFont font = ZezudFont::system(10.5, emphasized ? QFont::Bold : QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

QFont titleFont() { return ZezudFont::system(13, QFont::Medium); }
QFont subtitleFont() { return ZezudFont::system(11); }

int headerHeight(bool emphasized) {
    return (emphasized ? 12 : 6) + int(std::ceil(QFontMetricsF(headerFont(emphasized)).height())) + 2;
}

int rowHeight() {
    const double text = QFontMetricsF(titleFont()).height() + 1 + QFontMetricsF(subtitleFont()).height();
    return 2 * rowVertical + int(std::ceil(text));
}

}  // namespace

CommandPaletteResults::CommandPaletteResults(std::function<void(int)> onClick, QWidget* parent)
    : QWidget(parent), onClick_(std::move(onClick)) {}

void CommandPaletteResults::setSections(const std::vector<CommandPaletteSheet::Section>& sections) {
    headers_.clear();
    rows_.clear();
    // A row's position is that of the first row with its id.
    std::map<std::string, int> firstIndexById;
    int flat = 0;
    for (const CommandPaletteSheet::Section& section : sections) {
        for (const CommandPaletteSheet::PaletteRow& row : section.entries) firstIndexById.try_emplace(row.id, flat++);
    }
    // Only the vertical places are kept; the width follows the widget's.
    int y = listInset;
    auto advance = [&](int height) {
        const QRect placed(listInset, y, 0, height);
        y += height + spacing;
        return placed;
    };
    for (const CommandPaletteSheet::Section& section : sections) {
        if (section.isFirstInTopGroup) {
            headers_.push_back({QString::fromStdString(section.group).toUpper(), true, advance(headerHeight(true))});
        }
        if (section.subGroup) {
            headers_.push_back(
                {QString::fromStdString(*section.subGroup).toUpper(), false, advance(headerHeight(false))});
        }
        for (const CommandPaletteSheet::PaletteRow& row : section.entries) {
            rows_.push_back({QString::fromStdString(row.title), QString::fromStdString(row.subtitle), row.systemImage,
                             firstIndexById[row.id], advance(rowHeight())});
        }
    }
    contentHeight_ = y - spacing + listInset;
    setMinimumHeight(contentHeight_);
    updateGeometry();
    update();
}

void CommandPaletteResults::setSelectedIndex(int index) {
    selectedIndex_ = index;
    update();
}

QRect CommandPaletteResults::rowRect(int flatIndex) const {
    for (const Row& row : rows_) {
        if (row.flatIndex == flatIndex) return QRect(row.rect.left(), row.rect.top(), width() - 2 * listInset, row.rect.height());
    }
    return {};
}

QStringList CommandPaletteResults::headers() const {
    QStringList texts;
    for (const Header& header : headers_) texts << header.text;
    return texts;
}

QString CommandPaletteResults::accessibleRowLabel(int flatIndex) const {
    for (const Row& row : rows_) {
        if (row.flatIndex == flatIndex) return row.title + ", " + row.subtitle;
    }
    return {};
}

QSize CommandPaletteResults::sizeHint() const { return QSize(CommandPaletteSheet::width, contentHeight_); }

void CommandPaletteResults::paintHeader(QPainter& painter, const Header& header) const {
    const QRect line(header.rect.left(), header.rect.top(), width() - 2 * listInset, header.rect.height());
    const QRect text = line.adjusted(sideInset, header.emphasized ? 12 : 6, -sideInset, -2);
    painter.setFont(headerFont(header.emphasized));
    painter.setPen(QColor(header.emphasized ? Zezud::ink2() : Zezud::ink3()));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, header.text);
}

void CommandPaletteResults::paintRow(QPainter& painter, const Row& row) const {
    const QRect rect(row.rect.left(), row.rect.top(), width() - 2 * listInset, row.rect.height());
    const bool selected = row.flatIndex == selectedIndex_;
    if (selected) painter.fillPath(Shapes::roundedRect(QRectF(rect), 8), QColor(Zezud::accentSoft()));
    const QColor iconColour = selected ? QColor(Zezud::accent()) : QColor(Zezud::ink2());
    const double side = SymbolImage::sideForFontSize(iconSize);
    const QImage icon = SymbolImage::render(row.systemImage, side, iconColour, devicePixelRatioF());
    const double iconX = rect.left() + sideInset + (iconFrame - side) / 2;
    painter.drawImage(QRectF(iconX, rect.center().y() - side / 2, side, side), icon);
    const int textLeft = rect.left() + sideInset + iconFrame + iconGap;
    const QFontMetricsF titleMetrics(titleFont());
    const QRectF titleRect(textLeft, rect.top() + rowVertical, rect.right() - sideInset - textLeft,
                           titleMetrics.height());
    painter.setFont(titleFont());
    painter.setPen(QColor(Zezud::ink()));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(row.title, Qt::ElideRight, titleRect.width()));
    const QFontMetricsF subtitleMetrics(subtitleFont());
    const QRectF subtitleRect(textLeft, titleRect.bottom() + 1, titleRect.width(), subtitleMetrics.height());
    painter.setFont(subtitleFont());
    painter.setPen(QColor(Zezud::ink3()));
    painter.drawText(subtitleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     subtitleMetrics.elidedText(row.subtitle, Qt::ElideRight, subtitleRect.width()));
}

void CommandPaletteResults::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Header& header : headers_) paintHeader(painter, header);
    for (const Row& row : rows_) paintRow(painter, row);
}

void CommandPaletteResults::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (const Row& row : rows_) {
        if (rowRect(row.flatIndex).contains(event->position().toPoint())) {
            onClick_(row.flatIndex);
            return;
        }
    }
}

}  // namespace quillary::ui
