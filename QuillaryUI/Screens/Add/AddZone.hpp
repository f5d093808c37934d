#pragma once

#include <string>

#include <QColor>
#include <QWidget>

class QVBoxLayout;

namespace quillary::ui {

// One zone of the Add tab: a card whose header is a tinted symbol tile, a
// title and a subtitle, with the zone's content below. Highlighted, it is
// tinted with the accent colour.
class AddZone : public QWidget {
    Q_OBJECT
public:
    AddZone(std::string icon, QColor tint, const QString& title, const QString& subtitle, bool highlighted,
            QWidget* parent = nullptr);

    // Where the zone's content goes, under the header.
    QVBoxLayout* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool highlighted_;
    QVBoxLayout* content_;
};

// The tile a zone or a lane leads with: the symbol in white on `tint`.
class SymbolTile : public QWidget {
    Q_OBJECT
public:
    SymbolTile(std::string icon, QColor tint, double side, double radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string icon_;
    QColor tint_;
    double radius_;
};

}  // namespace quillary::ui
