#pragma once

#include <functional>

#include <QWidget>

#include "QuillaryUI/Components/LowDiskWarningController.hpp"
#include "QuillaryUI/Navigation/ErrorBannerAction.hpp"

namespace quillary::ui {

// The floating bar of the first stage: icon, body and a close button on
// translucent glass, at most 560 points wide. The host decides when it shows.
class LowDiskWarningHUD : public QWidget {
    Q_OBJECT
public:
    LowDiskWarningHUD(LowDiskWarningController& controller, std::function<void()> onOpenSettings,
                      std::function<void(ErrorBannerAction)> onMacAction, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace quillary::ui
