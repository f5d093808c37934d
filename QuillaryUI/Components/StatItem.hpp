#pragma once

#include <QString>

namespace quillary::ui {

// One figure of a stats band, both texts already formatted and localised.
// Its identity is its label, so labels within one band are unique.
struct StatItem {
    QString value;
    QString label;

    const QString& id() const { return label; }
};

}  // namespace quillary::ui
