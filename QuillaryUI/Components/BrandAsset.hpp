#pragma once

#include <optional>

#include <QImage>

namespace quillary::ui {

// The application's logo images, resources of the interface module: each
// loaded once, on first read, from any thread; absent when not shipped.
struct BrandAsset {
    std::optional<QImage> appLogo;
    std::optional<QImage> appLogoMark;

    static const BrandAsset& shipped();
};

}  // namespace quillary::ui
