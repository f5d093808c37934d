#include "QuillaryUI/Screens/Queue/QueueComponentGallery.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "QuillaryUI/Components/PrimaryButton.hpp"
#include "QuillaryUI/Components/SecondaryButton.hpp"
#include "QuillaryUI/Components/StatsBand.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Queue/QueueColumnHeader.hpp"
#include "QuillaryUI/Screens/Queue/QueueRow.hpp"
#include "QuillaryUI/Screens/Queue/QueueViewModel.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

// A fill with an optional hairline along the foot, or a rounded card.
class Panel : public QWidget {
public:
    enum class Shape { bar, card, line };
    Panel(Shape shape, DynamicColor fill, QWidget* parent)
        : QWidget(parent), shape_(shape), fill_(std::move(fill)) {}

protected:
    // The card clips its rows, the header's fill included, to its corners.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (shape_ == Shape::card)
            setMask(QRegion(Shapes::roundedRect(QRectF(rect()), 13).toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        switch (shape_) {
            case Shape::bar:
                painter.fillRect(frame, QColor(fill_));
                painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(Zezud::hair()));
                break;
            case Shape::card: {
                const QPainterPath shape = Shapes::roundedRect(frame.adjusted(0.25, 0.25, -0.25, -0.25), 13);
                painter.fillPath(shape, QColor(fill_));
                Shapes::stroke(painter, shape, Zezud::hair(), 0.5);
                break;
            }
            case Shape::line: painter.fillRect(QRectF(0, 0, width(), 0.5), QColor(fill_)); break;
        }
    }

private:
    Shape shape_;
    DynamicColor fill_;
};

}  // namespace

QueueComponentGallery::QueueComponentGallery(const QueueViewModel& model, QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Zezud::windowBG());
    setPalette(palette);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(headerBar());
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(14);
    const QueueTimings& t = model.timings();
    auto text = [](const std::string& value) { return QString::fromStdString(value); };
    body->addWidget(new StatsBand({{text(t.started), L("Started")},
                                   {text(t.elapsed), L("Elapsed")},
                                   {text(t.avgPerEp), L("Avg / ep")},
                                   {text(t.eta), L("ETA")},
                                   {text(t.finish), L("Finish")}},
                                  StatsBand::Style::large, this));
    body->addWidget(rowsCard(model));
    stack->addLayout(body);
    stack->addStretch(1);
}

QWidget* QueueComponentGallery::headerBar() {
    auto* bar = new Panel(Panel::Shape::bar, Zezud::paneFillStrong(), this);
    bar->setFixedHeight(46);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(10);
    row->addWidget(new TokenLabel(L("Queue"), ZezudFont::system(15, QFont::Bold), Zezud::ink(), bar));
    row->addWidget(new TokenLabel(L("Now transcribing"), ZezudFont::system(12), Zezud::ink2(), bar));
    row->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(new PrimaryButton(L("Start"), "play.fill", {}, bar));
    buttons->addWidget(new SecondaryButton(L("Pause"), "pause.fill", {}, bar));
    buttons->addWidget(new SecondaryButton(L("Stop"), "stop.fill", {}, bar));
    row->addLayout(buttons);
    return bar;
}

QWidget* QueueComponentGallery::rowsCard(const QueueViewModel& model) {
    auto* card = new Panel(Panel::Shape::card, Zezud::glass(), this);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(new QueueColumnHeader(card));
    for (std::size_t i = 0; i < model.items().size(); ++i) {
        if (i > 0) {
            auto* line = new Panel(Panel::Shape::line, Zezud::hairSoft(), card);
            line->setFixedHeight(1);
            rows->addWidget(line);
        }
        rows->addWidget(new QueueRow(model.items()[i], card));
    }
    return card;
}

}  // namespace quillary::ui
