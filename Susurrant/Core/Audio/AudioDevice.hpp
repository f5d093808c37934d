#pragma once

#include <cstdint>
#include <string>

namespace susurrant {

// An input the live capture can record from: the sound system's id and its
// display name (empty when the system gives none).
struct AudioDevice {
    std::uint32_t id = 0;
    std::string name;

    bool operator==(const AudioDevice&) const = default;
};

}  // namespace susurrant
