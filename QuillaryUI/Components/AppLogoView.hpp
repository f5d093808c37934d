#pragma once

#include <optional>

#include <QWidget>

#include "QuillaryUI/Components/BrandAsset.hpp"

namespace quillary::ui {

// The logo at a size: the mark (or the logo) image fitted into the square,
// or, when no image fits the style, a substitute drawn from the tokens: the
// primary gradient on a rounded square with a white waveform.
class AppLogoView : public QWidget {
    Q_OBJECT
public:
    enum class Style { mark, square };

    // An absent radius is 0.24 × size; it shapes the substitute only.
    AppLogoView(double size, Style style, std::optional<double> cornerRadius = std::nullopt,
                const BrandAsset& images = BrandAsset::shipped(), QWidget* parent = nullptr);

    // The image the view shows, or none when it draws the substitute.
    const std::optional<QImage>& chosenImage() const { return chosen_; }
    double cornerRadius() const { return cornerRadius_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double size_;
    double cornerRadius_;
    std::optional<QImage> chosen_;
};

}  // namespace quillary::ui
