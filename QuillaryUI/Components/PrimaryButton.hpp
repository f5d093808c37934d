#pragma once

#include "QuillaryUI/Components/ZezudButton.hpp"

namespace quillary::ui {

// The blue call to action: the primary gradient with a white caption.
class PrimaryButton : public ZezudButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& label, std::optional<std::string> icon = std::nullopt,
                           std::function<void()> action = {}, QWidget* parent = nullptr);
};

}  // namespace quillary::ui
