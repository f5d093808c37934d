#pragma once

#include <string>
#include <vector>

namespace tidewater {

struct AudioValidationResult {
    bool isValid = false;
    float durationSeconds = 0.0f;
    std::vector<std::string> issues;
};

}  // namespace tidewater
