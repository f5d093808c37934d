#pragma once

#include "AudioCommon/Logging/StructuredLog.hpp"

namespace audiocommon {

// The package's log channels, subsystem "com.sonvale", each made once on first use.
namespace AudioLog {

const Logger& modelLoading();  // "ModelLoading"
const Logger& inference();     // "Inference"
const Logger& download();      // "Download"
const Logger& pipeline();      // "Pipeline"

}  // namespace AudioLog

}  // namespace audiocommon
