#include "QuillaryUI/Screens/Queue/FinalRemoveConfirmation.hpp"

#include <QPushButton>

#include "QuillaryUI/Localisation/L.hpp"

namespace quillary::ui {

FinalRemoveConfirmation::FinalRemoveConfirmation(std::size_t count, std::function<void(bool confirmed)> closed,
                                                 QWidget* parent)
    : QMessageBox(parent) {
    const QString title = L("Remove %lld episodes permanently from the queue?", {(long long)count});
    setIcon(QMessageBox::Warning);
    setWindowTitle(title);
    // The title goes into the text too: window titles are not shown everywhere.
    setText(title);
    setInformativeText(L("They stay visible in the Library/overview, but will not be transcribed."));
    QPushButton* remove = addButton(L("Remove permanently"), QMessageBox::DestructiveRole);
    addButton(L("Cancel"), QMessageBox::RejectRole);
    connect(this, &QMessageBox::finished, this, [this, remove, closed = std::move(closed)] {
        deleteLater();
        closed(clickedButton() == remove);
    });
    open();
}

}  // namespace quillary::ui
