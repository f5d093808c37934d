#pragma once

#include <functional>

#include <QObject>

#include "QuillaryUI/Navigation/ScreenTopBar.hpp"

class QWidget;

namespace quillary::ui {

// How a screen hands the window its top bar: an object owned by the screen
// that gives the current bar on request and tells when it changed. The
// window reads the publishers of the screen it shows. Main thread.
class ScreenTopBarPublisher : public QObject {
    Q_OBJECT
public:
    using Source = std::function<ScreenTopBar()>;

    ScreenTopBarPublisher(Source source, QWidget* screen);

    ScreenTopBar value() const { return source_(); }
    // The screen calls it whenever what `value` gives may have changed.
    void publish() { emit changed(); }

    // The bar `screen` publishes: its publishers' values combined in view
    // order (ScreenTopBarKey), the empty bar when it has none.
    static ScreenTopBar gathered(const QWidget* screen);

signals:
    void changed();

private:
    Source source_;
};

}  // namespace quillary::ui
