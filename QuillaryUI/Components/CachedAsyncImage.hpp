#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QWidget>

namespace quillary::ui {

class ImageCache;

// Cached artwork on screen: the image, scaled to fill the widget (the
// caller sizes and clips it), once loaded; the fallback widget until then
// or when there is none. A new address keeps the old image until its own
// lookup ends, and only the newest lookup's answer is shown.
class CachedAsyncImage : public QWidget {
    Q_OBJECT
public:
    CachedAsyncImage(std::optional<std::string> url, QWidget* fallback, ImageCache& cache, QWidget* parent = nullptr);
    ~CachedAsyncImage() override;

    void setUrl(std::optional<std::string> url);
    const std::optional<QImage>& image() const { return image_; }

signals:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void display(std::optional<QImage> image);

    QWidget* fallback_;
    ImageCache& cache_;
    std::optional<std::string> url_;
    std::optional<QImage> image_;
    std::uint64_t generation_ = 0;
    struct Lookup {
        std::shared_ptr<std::atomic<bool>> done;
        std::jthread thread;
    };
    // Lookups still running; ended ones are joined as new ones start.
    std::vector<Lookup> lookups_;
};

}  // namespace quillary::ui
