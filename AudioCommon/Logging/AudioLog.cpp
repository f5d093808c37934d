#include "AudioCommon/Logging/AudioLog.hpp"

namespace audiocommon::AudioLog {

// Function-local statics: one creation even when several threads ask at once.
const Logger& modelLoading() {
    static const Logger logger("com.sonvale", "ModelLoading");
    return logger;
}

const Logger& inference() {
    static const Logger logger("com.sonvale", "Inference");
    return logger;
}

const Logger& download() {
    static const Logger logger("com.sonvale", "Download");
    return logger;
}

const Logger& pipeline() {
    static const Logger logger("com.sonvale", "Pipeline");
    return logger;
}

}  // namespace audiocommon::AudioLog
