#include "HollowfenCore/Concurrency/ConcurrencyUtilities.hpp"

#include "Platform/System/MachineInfo.hpp"

namespace hollowfen {

int ConcurrencyUtilities::activeProcessorCount() { return platform::system::activeProcessorCount(); }

}  // namespace hollowfen
