#include "QuillaryUI/Support/EventBusPublish.hpp"

#include "QuillaryCore/Events/EventBus.hpp"

namespace quillary::ui {

void publishOnEventBus(const Event& event) { EventBus::shared().emit(event); }

}  // namespace quillary::ui
