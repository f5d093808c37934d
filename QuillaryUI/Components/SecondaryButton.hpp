#pragma once

#include "QuillaryUI/Components/ZezudButton.hpp"

namespace quillary::ui {

// The neutral companion: glass fill, hairline edge, ink caption.
class SecondaryButton : public ZezudButton {
    Q_OBJECT
public:
    explicit SecondaryButton(const QString& label, std::optional<std::string> icon = std::nullopt,
                           std::function<void()> action = {}, QWidget* parent = nullptr);
};

}  // namespace quillary::ui
