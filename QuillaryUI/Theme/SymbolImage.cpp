#include "QuillaryUI/Theme/SymbolImage.hpp"

#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include <QCache>
#include <QPainter>
#include <QSvgRenderer>

// Outside any namespace, as Qt's resource macro requires; the library is
// static, so its resources are registered by hand before the first use.
static void registerSymbolResources() { Q_INIT_RESOURCE(QuillaryUI); }

namespace quillary::ui::SymbolImage {
namespace {

const std::map<std::string, QString, std::less<>>& files() {
    static const std::map<std::string, QString, std::less<>> table = [] {
        registerSymbolResources();
        std::map<std::string, QString, std::less<>> names;
        for (const char* name :
             {"plus", "xmark.circle.fill", "chevron.left", "chevron.down", "checkmark", "waveform", "doc.on.doc",
              "arrow.down.doc", "square.and.arrow.up", "dot.radiowaves.up.forward", "play.rectangle.fill", "camera",
              "link", "books.vertical", "eye", "rectangle.stack", "tray.full", "tray", "plus.circle", "gauge.medium",
              "questionmark.circle", "gearshape", "magnifyingglass", "externaldrive.badge.exclamationmark",
              "internaldrive", "trash", "xmark", "sparkles", "play.fill", "pause.fill", "stop.fill",
              "ellipsis.circle", "flag.checkered", "pause.circle.fill", "stop.circle.fill", "chevron.right",
              "mic", "arrow.triangle.2.circlepath", "star",
              "tray.and.arrow.down", "arrow.clockwise", "bolt", "antenna.radiowaves.left.and.right", "folder",
              "clock.arrow.2.circlepath", "terminal", "lock.shield", "doc.text", "play.rectangle",
              "exclamationmark.triangle.fill", "checkmark.circle.fill", "puzzlepiece.fill", "arrow.down.circle.fill",
              "sparkle", "music.note", "film", "folder.badge.gearshape"})
            names.emplace(name, QString(":/quillary/symbols/%1.svg").arg(name));
        return names;
    }();
    return table;
}

// Dark marks become `color`, light ones transparent, scaled by coverage.
void tint(QImage& image, const QColor& color) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            if (alpha == 0) continue;
            const double gray = double(qGray(pixel)) / alpha;  // premultiplied back to straight
            const double ink = double(alpha) / 255.0 * std::clamp(1.0 - gray, 0.0, 1.0) * color.alphaF();
            const int a = int(std::lround(ink * 255));
            line[x] = qRgba(color.red() * a / 255, color.green() * a / 255, color.blue() * a / 255, a);
        }
    }
}

QImage drawn(const QString& path, int pixels, const QColor& color) {
    QSvgRenderer renderer(path);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    tint(image, color);
    return image;
}

// Symbols are painted on every repaint; parsing the SVG each time is wasted
// work. Cost is bytes, so the cache holds about 8 MB.
std::mutex cacheLock;
QCache<QString, QImage>& cache() {
    static QCache<QString, QImage> images(8 * 1024 * 1024);
    return images;
}

}  // namespace

QString resourcePath(std::string_view name) {
    auto found = files().find(name);
    return found == files().end() ? QString() : found->second;
}

QImage render(std::string_view name, double side, const QColor& color, double devicePixelRatio) {
    const QString path = resourcePath(name);
    if (path.isEmpty()) return {};
    const int pixels = std::max(1, int(std::ceil(side * devicePixelRatio)));
    const QString key = QString("%1|%2|%3|%4").arg(path).arg(pixels).arg(color.rgba(), 0, 16).arg(devicePixelRatio);
    QImage image;
    {
        std::lock_guard guard(cacheLock);
        if (const QImage* cached = cache().object(key)) image = *cached;
    }
    if (image.isNull()) {
        image = drawn(path, pixels, color);
        image.setDevicePixelRatio(devicePixelRatio);
        std::lock_guard guard(cacheLock);
        cache().insert(key, new QImage(image), int(image.sizeInBytes()));
    }
    return image;
}

}  // namespace quillary::ui::SymbolImage
