#pragma once

#include "QuillaryCore/Events/Event.hpp"

namespace quillary::ui {

// Publishes on the shared event bus. Kept apart from Qt's headers, whose
// `emit` keyword would swallow the bus's method of that name.
void publishOnEventBus(const Event& event);

}  // namespace quillary::ui
