#include "QuillaryPro/Automation/PrepareForSleepReceiver.hpp"

namespace quillary::pro {

void PrepareForSleepReceiver::prepareForSleep(bool goingToSleep) {
    if (!goingToSleep) onWake_();
}

}  // namespace quillary::pro
