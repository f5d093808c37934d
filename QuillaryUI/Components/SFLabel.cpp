#include "QuillaryUI/Components/SFLabel.hpp"

#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {

SFLabel::SFLabel(const QString& text, QWidget* parent)
    : TokenLabel(text, ZezudFont::system(11.5, QFont::DemiBold), Zezud::ink2(), parent) {}

}  // namespace quillary::ui
