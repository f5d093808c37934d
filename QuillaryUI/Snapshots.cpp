#include "QuillaryUI/Snapshots.hpp"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QWidget>

#include "Platform/Files/FileIO.hpp"
#include "QuillaryUI/ComponentGallery.hpp"
#include "QuillaryUI/SnapshotError.hpp"
#include "QuillaryUI/Theme/Appearance.hpp"

namespace quillary::ui::Snapshots {
namespace {

constexpr int widthPoints = 1200;
constexpr int heightPoints = 800;
constexpr double scale = 2;
// 96 dots per inch, so point sizes come out as on the screen.
constexpr int dotsPerMeter = 3780;

}  // namespace

void render(QWidget& content, bool dark, const std::filesystem::path& to) {
    // Global to the process, and left as set: the next render sets it again.
    AppearanceSetting::shared().set(dark ? Appearance::dark : Appearance::light);
    content.setAttribute(Qt::WA_DontShowOnScreen);
    content.resize(widthPoints, heightPoints);
    content.show();
    QApplication::processEvents();
    QImage image(int(widthPoints * scale), int(heightPoints * scale), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw SnapshotError(SnapshotError::Kind::renderFailed, dark);
    image.setDevicePixelRatio(scale);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::transparent);
    content.render(&image);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty())
        throw SnapshotError(SnapshotError::Kind::encodeFailed, dark);
    platform::files::writeFileAtomically(to, std::string_view(png.constData(), size_t(png.size())));
}

void renderComponents(bool dark, const std::filesystem::path& to) {
    AppearanceSetting::shared().set(dark ? Appearance::dark : Appearance::light);
    ComponentGallery gallery;
    render(gallery, dark, to);
}

}  // namespace quillary::ui::Snapshots
