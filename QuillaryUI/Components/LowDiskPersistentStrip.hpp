#pragma once

#include <functional>

#include <QWidget>

#include "QuillaryUI/Components/LowDiskWarningController.hpp"
#include "QuillaryUI/Navigation/ErrorBannerAction.hpp"

class QLabel;

namespace quillary::ui {

class SymbolView;

// The slim strip other screens embed: hidden while space is fine, else the
// free space and the storage, trash and settings actions. It offers no
// clean-up and cannot be dismissed.
class LowDiskPersistentStrip : public QWidget {
    Q_OBJECT
public:
    LowDiskPersistentStrip(LowDiskWarningController& controller, std::function<void()> onOpenSettings,
                           std::function<void(ErrorBannerAction)> onMacAction, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    LowDiskWarningController& controller_;
    SymbolView* hudIcon_ = nullptr;
    SymbolView* modalIcon_ = nullptr;
    QLabel* headline_;
};

}  // namespace quillary::ui
