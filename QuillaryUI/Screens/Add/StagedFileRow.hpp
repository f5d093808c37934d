#pragma once

#include <functional>

#include <QAbstractButton>

#include "QuillaryCore/Ingest/IngestCandidate.hpp"

namespace quillary::ui {

// One staged file: its tick box, the tile of its type, its name over the
// meta line, and the Ready or Skip badge. A click anywhere on the row ticks
// or unticks it; an unsupported file is disabled and drawn faded.
class StagedFileRow : public QAbstractButton {
    Q_OBJECT
public:
    StagedFileRow(IngestCandidate candidate, bool isSelected, std::function<void()> onToggle,
                  QWidget* parent = nullptr);

    const IngestCandidate& candidate() const { return candidate_; }
    bool isSelected() const { return isSelected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paintTickBox(QPainter& painter, QPointF origin) const;

    IngestCandidate candidate_;
    bool isSelected_;
};

}  // namespace quillary::ui
