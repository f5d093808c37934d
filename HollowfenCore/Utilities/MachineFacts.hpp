#pragma once

#include <string>
#include <string_view>

namespace hollowfen {

// Facts of the machine, each read once and kept for the life of the process.
// The design names them by their macOS kernel keys; here they come from
// /proc/cpuinfo, DMI and uname. A fact the system does not tell is "".
struct MachineFacts {
    static const std::string& hwModel();    // "hw.model": the DMI product name, else the machine name
    static const std::string& processor();  // "machdep.cpu.brand_string"
    static const std::string& vendor();     // "machdep.cpu.vendor"
    static const std::string& family();     // "machdep.cpu.family"
    static const std::string& cores();      // "machdep.cpu.core_count", in decimal
    static const std::string& threads();    // "machdep.cpu.thread_count", in decimal

    // The fact of one of the keys above, read afresh; "" for any other key.
    static std::string stringFromSysctl(std::string_view key);
};

}  // namespace hollowfen
