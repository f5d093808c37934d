#include "QuillaryUI/Components/ShowAvatar.hpp"

#include <cmath>

#include <QPainter>

#include "QuillaryUI/Components/CachedAsyncImage.hpp"
#include "QuillaryUI/Components/ImageCache.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {

ShowAvatar::ShowAvatar(std::optional<std::string> artworkUrl, std::string initials, AvatarColors colors, Look look,
                       QWidget* parent)
    : QWidget(parent), initials_(std::move(initials)), colors_(colors), look_(look) {
    setFixedSize(sizeHint());
    if (!artworkUrl) return;
    artwork_ = new CachedAsyncImage(std::move(artworkUrl), nullptr, ImageCache::shared(), this);
    artwork_->setGeometry(rect());
    const QPainterPath shape = Shapes::roundedRect(QRectF(rect()), look_.cornerRadius);
    artwork_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

QSize ShowAvatar::sizeHint() const {
    const int side = int(std::ceil(look_.size));
    return {side, side};
}

void ShowAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
    gradient.setColorAt(0, colors_.first);
    gradient.setColorAt(1, colors_.second);
    painter.fillPath(Shapes::roundedRect(frame, look_.cornerRadius), gradient);
    painter.setPen(Qt::white);
    painter.setFont(ZezudFont::system(look_.fontSize, QFont::Bold));
    painter.drawText(frame, Qt::AlignCenter, QString::fromStdString(initials_));
}

}  // namespace quillary::ui
