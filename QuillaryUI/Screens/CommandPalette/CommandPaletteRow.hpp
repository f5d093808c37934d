#pragma once

#include <string>

#include <QAbstractButton>

namespace quillary::ui {

// One result of the palette: its symbol, title and subtitle, on the soft
// accent while highlighted. Assistive technologies meet it as one button
// named "title, subtitle". It leaves the keyboard focus in the search field.
class CommandPaletteRow : public QAbstractButton {
    Q_OBJECT
public:
    // `flatIndex` is the row's position in the palette's flat row list.
    CommandPaletteRow(const QString& title, const QString& subtitle, std::string systemImage, int flatIndex,
                      QWidget* parent = nullptr);

    int flatIndex() const { return flatIndex_; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    static int rowHeight();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString subtitle_;
    std::string systemImage_;
    int flatIndex_;
    bool highlighted_ = false;
};

}  // namespace quillary::ui
