#pragma once

#include <QPainter>
#include <QRectF>
#include <QSizeF>

#include "QuillaryCore/Ingest/IngestCandidate.hpp"

// The two marks a staged file carries: the tile of its media type and the
// badge saying whether it will be imported.
namespace quillary::ui {

namespace CandidateIcon {
constexpr double side = 26;
// The type's symbol in white on its colour, in a 26-point rounded tile at `origin`.
void paint(QPainter& painter, QPointF origin, IngestCandidate::MediaType type, double devicePixelRatio);
}  // namespace CandidateIcon

namespace CandidateBadge {
// "Ready" for a file that will be imported, else "Skip".
QString text(bool ingestable);
QSizeF size(bool ingestable);
void paint(QPainter& painter, QPointF origin, bool ingestable);
}  // namespace CandidateBadge

}  // namespace quillary::ui
