#include "QuillaryUI/Screens/Queue/ControllerQueueActions.hpp"

#include "QuillaryUI/Screens/Queue/QueueController.hpp"

namespace quillary::ui {

void ControllerQueueActions::start() { controller_.start(std::nullopt); }
void ControllerQueueActions::resume() { controller_.resume(); }
void ControllerQueueActions::pause() { controller_.pause(); }
void ControllerQueueActions::stop() { controller_.stop(); }
void ControllerQueueActions::stopQueueAfter(const std::string& guid) { controller_.stopQueueAfter(guid); }
void ControllerQueueActions::playNext(const std::vector<std::string>& guids) { controller_.playNext(guids); }
void ControllerQueueActions::addToUpNext(const std::vector<std::string>& guids) { controller_.addToUpNext(guids); }
void ControllerQueueActions::removeFromUpNext(const std::vector<std::string>& guids) {
    controller_.removeFromUpNext(guids);
}
void ControllerQueueActions::reorderUpNext(const std::vector<std::string>& orderedGuids) {
    controller_.reorderUpNext(orderedGuids);
}
void ControllerQueueActions::removeFromQueue(const std::vector<std::string>& guids) {
    controller_.removeFromQueue(guids);
}
void ControllerQueueActions::finalRemove(const std::vector<std::string>& guids) { controller_.finalRemove(guids); }
void ControllerQueueActions::reinstate(const std::vector<std::string>& guids) { controller_.reinstate(guids); }
void ControllerQueueActions::reinstateToUpNext(const std::vector<std::string>& guids) {
    controller_.reinstateToUpNext(guids);
}

}  // namespace quillary::ui
