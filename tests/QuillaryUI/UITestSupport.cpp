#include "tests/QuillaryUI/UITestSupport.hpp"

#include <QBuffer>
#include <QImage>

namespace quillary::ui::testing {

QByteArray pngBytes(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace quillary::ui::testing
