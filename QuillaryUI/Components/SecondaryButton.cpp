#include "QuillaryUI/Components/SecondaryButton.hpp"

namespace quillary::ui {

SecondaryButton::SecondaryButton(const QString& label, std::optional<std::string> icon, std::function<void()> action,
                             QWidget* parent)
    : ZezudButton(label, std::move(icon), std::move(action), {QFont::Normal, QFont::Medium, 11, false, 0.06, 2}, parent) {}

}  // namespace quillary::ui
