#include "QuillaryUI/Components/CachedAsyncImage.hpp"

#include <QPainter>
#include <QPointer>

#include "QuillaryUI/Components/ImageCache.hpp"

namespace quillary::ui {

CachedAsyncImage::CachedAsyncImage(std::optional<std::string> url, QWidget* fallback, ImageCache& cache,
                                   QWidget* parent)
    : QWidget(parent), fallback_(fallback), cache_(cache) {
    fallback_->setParent(this);
    setUrl(std::move(url));
}

CachedAsyncImage::~CachedAsyncImage() {
    for (Lookup& lookup : lookups_) lookup.thread.request_stop();
}

void CachedAsyncImage::setUrl(std::optional<std::string> url) {
    url_ = std::move(url);
    const std::uint64_t generation = ++generation_;
    std::erase_if(lookups_, [](const Lookup& lookup) { return lookup.done->load(); });
    for (Lookup& lookup : lookups_) lookup.thread.request_stop();
    if (!url_) {
        display(std::nullopt);
        return;
    }
    QPointer<CachedAsyncImage> self(this);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([self, generation, done, url = *url_, &cache = cache_](std::stop_token stop) {
        std::optional<QImage> found = cache.image(url, stop);
        done->store(true);
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, found = std::move(found)] {
                if (self && self->generation_ == generation) self->display(found);
            },
            Qt::QueuedConnection);
    });
    lookups_.push_back({std::move(done), std::move(thread)});
}

void CachedAsyncImage::display(std::optional<QImage> image) {
    image_ = std::move(image);
    fallback_->setVisible(!image_);
    update();
    emit imageChanged();
}

void CachedAsyncImage::resizeEvent(QResizeEvent*) { fallback_->setGeometry(rect()); }

void CachedAsyncImage::paintEvent(QPaintEvent*) {
    if (!image_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF scaled = QSizeF(image_->size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled),
                      *image_);
}

}  // namespace quillary::ui
