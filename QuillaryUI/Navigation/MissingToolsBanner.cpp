#include "QuillaryUI/Navigation/MissingToolsBanner.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "QuillaryUI/Components/SymbolButton.hpp"
#include "QuillaryUI/Components/SymbolView.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

// The desktop's orange, the same in both appearances.
const DynamicColor& orange() {
    static const DynamicColor colour = Zezud::dynamic("rgba(255,149,0,1.0)", "rgba(255,159,10,1.0)");
    return colour;
}

}  // namespace

MissingToolsBanner::MissingToolsBanner(std::vector<ManagedTool> tools, std::function<void()> onDismiss,
                                       QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 9, 16, 9);
    row->setSpacing(8);
    row->addWidget(new SymbolView("exclamationmark.triangle.fill", 13, orange(), this));
    auto* text = new QLabel(bannerText(tools), this);
    text->setFont(ZezudFont::system(12.5));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, QColor(Zezud::ink()));
    text->setPalette(palette);
    row->addWidget(text);
    row->addStretch(1);
    auto* close = new SymbolButton("xmark", 10, Zezud::ink2(), this);
    connect(close, &QAbstractButton::clicked, this, [onDismiss] { if (onDismiss) onDismiss(); });
    row->addWidget(close);
}

QString MissingToolsBanner::bannerText(const std::vector<ManagedTool>& tools) {
    QStringList names;
    for (ManagedTool tool : tools) names << QString::fromStdString(rawValue(tool));
    return LText("Missing tools: %@ — reopen Setup (Settings) to install them", {names.join(", ")});
}

void MissingToolsBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), orange().withOpacity(0.12));
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), orange().withOpacity(0.3));
}

}  // namespace quillary::ui
