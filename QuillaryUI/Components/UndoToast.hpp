#pragma once

#include <cstdint>

#include <QString>

namespace quillary::ui {

// One chance to take a destructive step back; ids are unique for the life
// of the controller that made it, the first being 1.
struct UndoToast {
    std::int64_t id = 0;
    QString message;

    bool operator==(const UndoToast&) const = default;
};

}  // namespace quillary::ui
