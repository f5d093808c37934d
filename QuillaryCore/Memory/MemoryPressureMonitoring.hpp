#pragma once

#include <functional>

#include "QuillaryCore/Memory/MemoryPressureLevel.hpp"

namespace quillary {

class MemoryPressureMonitoring {
public:
    virtual ~MemoryPressureMonitoring() = default;
    // The last level seen.
    virtual MemoryPressureLevel currentLevel() const = 0;
    // `onChange` is called on the main thread with each new level.
    virtual void start(std::function<void(MemoryPressureLevel)> onChange) = 0;
    virtual void stop() = 0;
};

}  // namespace quillary
