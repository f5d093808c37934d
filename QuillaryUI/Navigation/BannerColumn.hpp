#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

class QWidget;
class QRect;

namespace quillary::ui {

// A column of banners at the top or the bottom edge of the window, centred,
// 8 points apart. Each item keeps its widget for as long as its key stays,
// so a toast's countdown or a banner's hover survives a redraw; a new item
// slides in from the edge with a fade, a removed one slides back out the
// same way. The items lie directly on the host, so the window beneath keeps
// its clicks everywhere else. Main thread.
class BannerColumn : public QObject {
    Q_OBJECT
public:
    enum class Edge { top, bottom };

    struct Item {
        // Equal keys mean the same banner with the same content.
        std::string key;
        // The widest the item may be; 0 for the widget's own maximum width,
        // or its preferred width when it sets none.
        int maxWidth = 0;
        std::function<QWidget*()> make;
    };

    static constexpr int spacing = 8;
    static constexpr int animationMs = 120;

    // `edgeMargin`: the distance of the first item from the edge.
    BannerColumn(Edge edge, int edgeMargin, QWidget* host);
    ~BannerColumn() override;

    // Keeps the items whose keys stay, makes the new ones and lets the
    // others leave; then places them in the given order.
    void setItems(std::vector<Item> items);
    // After the host changed size.
    void place();
    // The items shown, first first; leaving ones are not counted.
    std::vector<QWidget*> widgets() const;
    bool isEmpty() const { return shown_.empty(); }

private:
    struct Shown {
        std::string key;
        int maxWidth = 0;
        QPointer<QWidget> widget;
    };

    int widthOf(const Shown& item) const;
    void arrive(QWidget* widget);
    void leave(QWidget* widget);
    // Moves the widget `progress` of the way from beyond the edge to `to`.
    void moveToward(QWidget* widget, const QRect& to, double progress) const;

    Edge edge_;
    int edgeMargin_;
    QWidget* host_;
    std::vector<Shown> shown_;
};

}  // namespace quillary::ui
