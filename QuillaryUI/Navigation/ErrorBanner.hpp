#pragma once

#include <functional>

#include <QWidget>

#include "QuillaryUI/Navigation/ErrorBannerContent.hpp"

class QAbstractButton;

namespace quillary::ui {

// The floating card of a problem or a success: icon, title, detail, up to
// two action buttons in the style's tint, and a close button. An action
// asks the host to close the card first, then to run the action.
class ErrorBanner : public QWidget {
    Q_OBJECT
public:
    ErrorBanner(ErrorBannerContent content, std::function<void()> onDismiss,
                std::function<void(ErrorBannerAction)> onAction, QWidget* parent = nullptr);

    const ErrorBannerContent& content() const { return content_; }
    // The action buttons, first action first.
    std::vector<QAbstractButton*> actionButtons() const { return actionButtons_; }
    QAbstractButton* closeButton() const { return close_; }
    // The symbol the icon shows for the content's style.
    std::string iconSymbol() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void actionTapped(ErrorBannerAction action);

    ErrorBannerContent content_;
    std::function<void()> onDismiss_;
    std::function<void(ErrorBannerAction)> onAction_;
    std::vector<QAbstractButton*> actionButtons_;
    QAbstractButton* close_;
};

}  // namespace quillary::ui
