#include "QuillaryUI/Components/PrimaryButton.hpp"

namespace quillary::ui {

PrimaryButton::PrimaryButton(const QString& label, std::optional<std::string> icon, std::function<void()> action,
                             QWidget* parent)
    : ZezudButton(label, std::move(icon), std::move(action), {QFont::Medium, QFont::DemiBold, 12, true, 0.1, 3}, parent) {}

}  // namespace quillary::ui
