#include "QuillaryUI/QuitDrainCoordinator.hpp"

namespace quillary::ui {

QuitDrainCoordinator& QuitDrainCoordinator::shared() {
    static QuitDrainCoordinator* coordinator = new QuitDrainCoordinator();
    return *coordinator;
}

}  // namespace quillary::ui
