#include "QuillaryUI/Screens/Add/CandidateMarks.hpp"

#include <QFontMetricsF>

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

using MediaType = IngestCandidate::MediaType;

constexpr double badgePaddingX = 7;
constexpr double badgePaddingY = 2;

const char* symbol(MediaType type) {
    switch (type) {
        case MediaType::audio: return "music.note";
        case MediaType::video: return "film";
        case MediaType::unsupported: return "xmark";
    }
    return "xmark";
}

QColor tile(MediaType type) {
    switch (type) {
        case MediaType::audio: return QColor::fromRgbF(0.18f, 0.5f, 0.94f);
        case MediaType::video: return QColor::fromRgbF(0.64f, 0.36f, 0.8725f);
        case MediaType::unsupported: return QColor::fromRgbF(1.0f, 0.42f, 0.35f);
    }
    return QColor::fromRgbF(1.0f, 0.42f, 0.35f);
}

QFont badgeFont() { return ZezudFont::system(10, QFont::Bold); }

}  // namespace

void CandidateIcon::paint(QPainter& painter, QPointF origin, MediaType type, double devicePixelRatio) {
    const QRectF box(origin, QSizeF(side, side));
    painter.fillPath(Shapes::roundedRect(box, 7), tile(type));
    const double glyph = SymbolImage::sideForFontSize(12);
    painter.drawImage(QRectF(box.center().x() - glyph / 2, box.center().y() - glyph / 2, glyph, glyph),
                      SymbolImage::render(symbol(type), glyph, Qt::white, devicePixelRatio));
}

QString CandidateBadge::text(bool ingestable) { return ingestable ? L("Ready") : L("Skip"); }

QSizeF CandidateBadge::size(bool ingestable) {
    const QFontMetricsF metrics(badgeFont());
    return {metrics.horizontalAdvance(text(ingestable)) + 2 * badgePaddingX, metrics.height() + 2 * badgePaddingY};
}

void CandidateBadge::paint(QPainter& painter, QPointF origin, bool ingestable) {
    const QRectF box(origin, size(ingestable));
    painter.fillPath(Shapes::capsule(box), ingestable ? Zezud::green().withOpacity(0.14) : Zezud::red().withOpacity(0.14));
    painter.setFont(badgeFont());
    painter.setPen(ingestable ? QColor::fromRgbF(0.1f, 0.62f, 0.19f) : QColor::fromRgbF(0.75f, 0.23f, 0.16f));
    painter.drawText(box, Qt::AlignCenter, text(ingestable));
}

}  // namespace quillary::ui
