#pragma once

#include <cstddef>
#include <functional>

#include <QMessageBox>

namespace quillary::ui {

// The question before episodes leave the queue for good, as the table and
// the deferred section ask it: "Remove permanently" or "Cancel". It opens
// at once, window-modal over its parent, tells `closed` whether the removal
// was confirmed, and then deletes itself.
class FinalRemoveConfirmation : public QMessageBox {
    Q_OBJECT
public:
    FinalRemoveConfirmation(std::size_t count, std::function<void(bool confirmed)> closed, QWidget* parent);
};

}  // namespace quillary::ui
