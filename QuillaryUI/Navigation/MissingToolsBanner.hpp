#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "QuillaryCore/Tools/ManagedTool.hpp"

namespace quillary::ui {

// The orange strip across the window that names the external tools that
// are not installed, with a close button.
class MissingToolsBanner : public QWidget {
    Q_OBJECT
public:
    MissingToolsBanner(std::vector<ManagedTool> tools, std::function<void()> onDismiss, QWidget* parent = nullptr);

    // "Missing tools: yt-dlp, ffmpeg — reopen Setup (Settings) to install them".
    static QString bannerText(const std::vector<ManagedTool>& tools);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace quillary::ui
