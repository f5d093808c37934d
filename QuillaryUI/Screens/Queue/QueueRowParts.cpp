#include "QuillaryUI/Screens/Queue/QueueRowParts.hpp"

#include <QHBoxLayout>

#include "QuillaryUI/Components/ShowAvatar.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Queue/QueueItem.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui::QueueRowParts {
namespace {

// Elides to its width instead of pushing the row wider.
class ElidingLabel : public TokenLabel {
public:
    ElidingLabel(const QString& text, const QFont& font, DynamicColor color, QWidget* parent)
        : TokenLabel(text, font, std::move(color), parent), full_(text) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
    }
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        TokenLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

}  // namespace

QWidget* showBlock(const QueueItem& item, AvatarLook look, std::optional<int> width, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new ShowAvatar(item.artworkUrl, item.initials, item.avatarColors,
                                  {look.size, look.cornerRadius, 9}, block));
    row->addWidget(oneLine(QString::fromStdString(item.showTitle), 12.5, QFont::Medium, Zezud::ink(), block), 1);
    if (width) block->setFixedWidth(*width);
    return block;
}

QString stepText(const std::string& stepLabel) { return LText("Step %@", {QString::fromStdString(stepLabel)}); }

QString percentText(double progress) { return QString::asprintf("%.1f%%", progress * 100); }

QLabel* oneLine(const QString& text, double size, int weight, DynamicColor color, QWidget* parent) {
    return new ElidingLabel(text, ZezudFont::system(size, QFont::Weight(weight)), std::move(color), parent);
}

QLabel* fixedText(const QString& text, double size, DynamicColor color, bool monospacedDigits, QWidget* parent) {
    const QFont font = monospacedDigits ? ZezudFont::monospacedDigits(size, QFont::Medium)
                                        : ZezudFont::system(size, QFont::Medium);
    auto* label = new TokenLabel(text, font, std::move(color), parent);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

}  // namespace quillary::ui::QueueRowParts
