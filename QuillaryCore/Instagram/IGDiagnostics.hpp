#pragma once

#include <vector>

#include "QuillaryCore/Instagram/IGDiagnosticsReport.hpp"
#include "QuillaryCore/Models/InstagramAccount.hpp"

namespace quillary {

class IGDiagnostics {
public:
    // One line per account in the given order; healthy unless an account
    // needs a new sign-in or is suspended (transient and inactive ones count
    // as healthy).
    static IGDiagnosticsReport assemble(const std::vector<InstagramAccount>& accounts);
};

}  // namespace quillary
