#pragma once

#include <QWidget>

namespace quillary::ui {

// Every shared control on sample values, on the window background: the
// picture that reviews the design system in both appearances.
class ComponentGallery : public QWidget {
    Q_OBJECT
public:
    explicit ComponentGallery(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* makeControlsColumn();
    QWidget* makeLabelsColumn();
    QWidget* makeSheetColumn();
};

}  // namespace quillary::ui
