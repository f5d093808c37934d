#include "QuillaryUI/Theme/Shapes.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QImage>

namespace quillary::ui::Shapes {
namespace {

// One pass of a box blur of the alpha channel along rows (or columns).
void boxBlurAlpha(std::vector<float>& alpha, int width, int height, int radius, bool rows) {
    if (radius <= 0) return;
    const int length = rows ? width : height;
    const int lines = rows ? height : width;
    std::vector<float> line(length);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& { return rows ? alpha[l * width + i] : alpha[i * width + l]; };
        for (int i = 0; i < length; ++i) line[i] = at(i);
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = sum / float(2 * radius + 1);
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0) sum -= line[out];
            if (in < length) sum += line[in];
        }
    }
}

}  // namespace

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath capsule(const QRectF& rect) { return roundedRect(rect, std::min(rect.width(), rect.height()) / 2); }

void stroke(QPainter& painter, const QPainterPath& path, const QColor& color, double width) {
    painter.save();
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void dropShadow(QPainter& painter, const QPainterPath& path, const QColor& color, double blurRadius,
                QPointF offset) {
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double margin = blurRadius * 1.5 + 1;
    const QRectF area = path.boundingRect().adjusted(-margin, -margin, margin, margin);
    const int width = std::max(1, int(std::ceil(area.width() * scale)));
    const int height = std::max(1, int(std::ceil(area.height() * scale)));
    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.scale(scale, scale);
        maskPainter.translate(-area.topLeft());
        maskPainter.fillPath(path, Qt::black);
    }
    std::vector<float> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < width; ++x) alpha[size_t(y) * width + x] = float(qAlpha(line[x]));
    }
    // Three box passes come close to a Gaussian whose spread is half the radius.
    const int box = std::max(0, int(std::lround(blurRadius * scale / 2.0)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(alpha, width, height, box, true);
        boxBlurAlpha(alpha, width, height, box, false);
    }
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = std::clamp(int(std::lround(alpha[size_t(y) * width + x] * color.alphaF())), 0, 255);
            line[x] = qRgba(color.red() * a / 255, color.green() * a / 255, color.blue() * a / 255, a);
        }
    }
    mask.setDevicePixelRatio(scale);
    painter.drawImage(area.topLeft() + offset, mask);
}

}  // namespace quillary::ui::Shapes
