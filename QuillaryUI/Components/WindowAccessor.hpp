#pragma once

#include <functional>

#include <QWidget>

namespace quillary::ui {

// An invisible widget that reports the window it lives in, once it has been
// placed: on the next turn of the main queue after it is first shown. Made
// again, it reports again; owners tolerate repeated calls.
class WindowAccessor : public QWidget {
    Q_OBJECT
public:
    explicit WindowAccessor(std::function<void(QWidget* window)> onResolve, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent*) override;

private:
    std::function<void(QWidget*)> onResolve_;
    bool scheduled_ = false;
};

}  // namespace quillary::ui
