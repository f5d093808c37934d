#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/UserDefaults/UserDefaults.hpp"

namespace quillary {

// The fingerprint of the backlog whose next-step bar the user dismissed
// last, in the user's preferences. Reads and writes the file: call it off
// the interface thread.
class NextStepBarDismissalStore {
public:
    static constexpr const char* key = "nextStepBar.dismissedFingerprint";

    explicit NextStepBarDismissalStore(std::shared_ptr<platform::userdefaults::UserDefaults> defaults)
        : defaults_(std::move(defaults)) {}
    // Over the user's preferences file (Paths::userDefaultsURL).
    static NextStepBarDismissalStore standard();

    std::optional<std::string> dismissedFingerprint() const;
    // Replaces the earlier one. A file that cannot be written is logged: the
    // bar then simply comes back.
    void dismiss(const std::string& fingerprint) const;

private:
    std::shared_ptr<platform::userdefaults::UserDefaults> defaults_;
};

}  // namespace quillary
