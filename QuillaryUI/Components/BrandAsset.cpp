#include "QuillaryUI/Components/BrandAsset.hpp"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include "QuillaryUI/Theme/SymbolImage.hpp"

namespace quillary::ui {
namespace {

// Drawn large enough for the biggest place the logo appears (the About sheet).
std::optional<QImage> load(const QString& path) {
    if (!QFile::exists(path)) return std::nullopt;
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return std::nullopt;
    QImage image(512, 512, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, 512, 512));
    return image;
}

}  // namespace

const BrandAsset& BrandAsset::shipped() {
    static const BrandAsset asset = [] {
        // The symbol table registers the module's resources, the logo among them.
        SymbolImage::resourcePath("waveform");
        return BrandAsset{load(":/quillary/brand/AppLogo.svg"), load(":/quillary/brand/AppLogoMark.svg")};
    }();
    return asset;
}

}  // namespace quillary::ui
