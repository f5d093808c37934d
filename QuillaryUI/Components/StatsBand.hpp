#pragma once

#include <vector>

#include <QWidget>

#include "QuillaryUI/Components/StatItem.hpp"

namespace quillary::ui {

// A row of key figures as one rounded translucent band of equal tiles,
// each a semibold figure over a small caption, with hairline separators.
class StatsBand : public QWidget {
    Q_OBJECT
public:
    enum class Style { large, compact };

    StatsBand(std::vector<StatItem> stats, Style style, QWidget* parent = nullptr);

    const std::vector<StatItem>& stats() const { return stats_; }
    Style style() const { return style_; }
    // The tile rectangles, left to right; the band shares its width equally.
    std::vector<QRectF> tileRects() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paintTile(QPainter& painter, const StatItem& stat, const QRectF& tile, bool isLast) const;

    std::vector<StatItem> stats_;
    Style style_;
};

}  // namespace quillary::ui
