#pragma once

#include <QWidget>

namespace quillary::ui {

// The one-line trademark notice at the foot of the window.
class GlobalTrademarkFooter : public QWidget {
    Q_OBJECT
public:
    explicit GlobalTrademarkFooter(QWidget* parent = nullptr);

    static QString notice();

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace quillary::ui
