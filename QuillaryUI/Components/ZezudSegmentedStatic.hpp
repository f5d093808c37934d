#pragma once

#include <vector>

#include <QWidget>

namespace quillary::ui {

// The segmented control's picture from plain captions, without behaviour;
// the caption equal to `selected` (exactly) is drawn selected.
class ZezudSegmentedStatic : public QWidget {
    Q_OBJECT
public:
    ZezudSegmentedStatic(std::vector<QString> options, QString selected, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<QString> options_;
    QString selected_;
};

}  // namespace quillary::ui
