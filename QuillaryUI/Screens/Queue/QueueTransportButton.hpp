#pragma once

#include <functional>
#include <string>

#include <QAbstractButton>

namespace quillary::ui {

// A compact toolbar button of the queue's transport: the symbol alone on a
// rounded fill (the primary gradient or the control fill with a hairline),
// its label as tooltip and accessible name; dimmed while disabled.
class QueueTransportButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double disabledOpacity = 0.45;

    QueueTransportButton(const QString& label, std::string icon, bool primary, std::function<void()> action,
                         QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string icon_;
    bool primary_;
};

}  // namespace quillary::ui
