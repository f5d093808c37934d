#pragma once

#include <functional>

#include <QWidget>

#include "QuillaryUI/Components/LowDiskWarningController.hpp"
#include "QuillaryUI/Navigation/ErrorBannerAction.hpp"

class QLabel;
class QHBoxLayout;

namespace quillary::ui {

class PrimaryButton;

// What the HUD and the modal card share: the headline with the free space,
// the offer or the shortfall, the blocker note and the row of actions.
// Follows the controller's changes.
class LowDiskWarningBody : public QWidget {
    Q_OBJECT
public:
    LowDiskWarningBody(LowDiskWarningController& controller, bool isModal, std::function<void()> onOpenSettings,
                       std::function<void(ErrorBannerAction)> onMacAction, QWidget* parent = nullptr);

private:
    void refresh();

    LowDiskWarningController& controller_;
    QLabel* headline_;
    QLabel* line_;
    QLabel* note_;
    PrimaryButton* cleanUp_ = nullptr;
    QHBoxLayout* buttons_;
};

}  // namespace quillary::ui
