#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

class QWidget;

namespace quillary::ui {

// Stands in front of a window's own close handling: while the application
// runs in the background, the close button hides the window (which stays
// alive and can be shown again) instead of closing it; otherwise the close
// goes on to the window as usual.
class WindowCloseInterceptor : public QObject {
    Q_OBJECT
public:
    WindowCloseInterceptor(std::function<bool()> shouldHideOnClose, std::function<void()> onHidden,
                           QObject* parent = nullptr);

    // Starts watching `window`'s close attempts.
    void install(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> shouldHideOnClose_;
    std::function<void()> onHidden_;
    QPointer<QWidget> window_;
};

}  // namespace quillary::ui
