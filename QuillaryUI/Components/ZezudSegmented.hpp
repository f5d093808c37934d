#pragma once

#include <vector>

#include <QVariant>
#include <QWidget>

#include "QuillaryUI/Components/SegmentedPainting.hpp"

namespace quillary::ui {

// The compact segmented control bound to a value of the caller's choosing:
// a segment is selected when its value equals the selection, and a click
// writes that segment's value (also when it is already selected).
class ZezudSegmented : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QVariant value;
        QString label;
    };

    ZezudSegmented(std::vector<Option> options, QVariant selection, QWidget* parent = nullptr);

    const std::vector<Option>& options() const { return options_; }
    const QVariant& selection() const { return selection_; }
    void setSelection(const QVariant& selection);
    QSize sizeHint() const override;
    QRect segmentRect(size_t index) const;

signals:
    // Every write of the selection, by a click or by `setSelection`.
    void selectionChanged(const QVariant& selection);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<SegmentedPainting::Segment> segments() const;

    std::vector<Option> options_;
    QVariant selection_;
};

}  // namespace quillary::ui
