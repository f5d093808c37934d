#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "QuillaryUI/Components/AvatarPalette.hpp"

namespace quillary::ui {

class CachedAsyncImage;

// A show's picture as a rounded square: its artwork through the image
// cache when there is an address, else (and until the image has loaded)
// the initials over a diagonal gradient of the show's two colours.
class ShowAvatar : public QWidget {
    Q_OBJECT
public:
    struct Look {
        double size;
        double cornerRadius;
        double fontSize;
    };

    ShowAvatar(std::optional<std::string> artworkUrl, std::string initials, AvatarColors colors, Look look,
               QWidget* parent = nullptr);

    const std::string& initials() const { return initials_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string initials_;
    AvatarColors colors_;
    Look look_;
    CachedAsyncImage* artwork_ = nullptr;
};

}  // namespace quillary::ui
