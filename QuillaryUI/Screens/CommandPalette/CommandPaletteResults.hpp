#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "QuillaryUI/Screens/CommandPalette/CommandPaletteSheet.hpp"

namespace quillary::ui {

class CommandPaletteRow;

// The palette's result list: each section's headers, then its rows, with
// the highlighted row drawn in the soft accent. Reports a click on a row by
// the row's flat position; it keeps no selection of its own.
class CommandPaletteResults : public QWidget {
public:
    explicit CommandPaletteResults(std::function<void(int flatIndex)> onClick, QWidget* parent = nullptr);

    void setSections(const std::vector<CommandPaletteSheet::Section>& sections);
    void setSelectedIndex(int index);

    int rowCount() const { return int(rows_.size()); }
    // The row at that flat position, or none.
    CommandPaletteRow* row(int flatIndex) const;
    // The row at that flat position, in this widget's coordinates.
    QRect rowRect(int flatIndex) const;
    // The header texts as drawn, top to bottom.
    QStringList headers() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Header {
        QString text;
        bool emphasized;
        int top;
        int height;
    };
    struct PlacedRow {
        CommandPaletteRow* view;
        int top;
    };

    void placeRows();

    std::function<void(int)> onClick_;
    std::vector<Header> headers_;
    std::vector<PlacedRow> rows_;
    int contentHeight_ = 0;
};

}  // namespace quillary::ui
