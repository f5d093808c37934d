#pragma once

namespace hollowfen {

struct ConcurrencyUtilities {
    // The processors the system currently has online for the process.
    static int activeProcessorCount();
};

}  // namespace hollowfen
