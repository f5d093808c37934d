#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

class QScrollArea;

namespace quillary::ui {

class ModalOverlay;
class PrimaryButton;
class SecondaryButton;
class SheetBackButton;

// The frame every modal sheet draws around its own content: a card with a
// title header (and a back button for multi-step sheets), a body that may
// scroll, and a footer whose cancel and confirm buttons answer Escape and
// Return. The texts are shown verbatim.
class SheetChrome : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString title;
        QString cancelLabel;
        QString confirmLabel;
        std::optional<std::string> confirmIcon;
        bool hideConfirm = false;
        double width = 540;
        bool scrollableBody = false;
        std::function<void()> onBack;  // empty: no back button
        std::function<void()> onCancel;
        std::function<void()> onConfirm;
    };

    SheetChrome(Config config, QWidget* content, QWidget* parent = nullptr);

    SheetBackButton* backButton() const { return back_; }
    SecondaryButton* cancelButton() const { return cancel_; }
    PrimaryButton* confirmButton() const { return confirm_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    QWidget* makeHeader();
    QWidget* makeBody(QWidget* content);
    QWidget* makeFooter();
    void applyMaxSize(QSizeF maxSize);

    Config config_;
    SheetBackButton* back_ = nullptr;
    SecondaryButton* cancel_ = nullptr;
    PrimaryButton* confirm_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    ModalOverlay* overlay_ = nullptr;
};

}  // namespace quillary::ui
