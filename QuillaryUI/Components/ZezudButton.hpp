#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QAbstractButton>

namespace quillary::ui {

// The look that tells the primary and the secondary button apart.
struct ZezudButtonStyle {
    QFont::Weight iconWeight;
    QFont::Weight captionWeight;
    double horizontalPadding;
    bool primary;  // gradient fill and white text, else glass with a hairline
    double shadowOpacity;
    double shadowBlur;
};

// The shared push button: an optional symbol and a caption (shown verbatim)
// on a rounded fill, 28 points high, as wide as its content. The widget
// keeps a margin around that frame for the shadow.
class ZezudButton : public QAbstractButton {
    Q_OBJECT
public:
    ZezudButton(const QString& label, std::optional<std::string> icon, std::function<void()> action,
                ZezudButtonStyle style, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    const std::optional<std::string>& icon() const { return icon_; }
    QSize sizeHint() const override;
    // The 28-point button frame inside the shadow margin.
    QRectF frameRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QMargins shadowMargins() const;
    double contentWidth() const;

    QString label_;
    std::optional<std::string> icon_;
    ZezudButtonStyle style_;
};

}  // namespace quillary::ui
