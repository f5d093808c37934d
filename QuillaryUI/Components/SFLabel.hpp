#pragma once

#include "QuillaryUI/Components/TokenLabel.hpp"

namespace quillary::ui {

// The small caption that sheets put above their fields.
class SFLabel : public TokenLabel {
    Q_OBJECT
public:
    explicit SFLabel(const QString& text, QWidget* parent = nullptr);
};

}  // namespace quillary::ui
