#pragma once

#include <QWidget>

#include "QuillaryUI/Navigation/SidebarItem.hpp"

namespace quillary::ui {

// The centred card that stands in for a tab whose screen is not built:
// the tab's symbol and label and a line saying so. Its top bar carries the
// tab's label as title.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderScreen(SidebarItem item, QWidget* parent = nullptr);

    SidebarItem item() const { return item_; }
    static QString message();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRectF cardRect() const;

    SidebarItem item_;
};

}  // namespace quillary::ui
