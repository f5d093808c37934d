#pragma once

#include <memory>
#include <string>

#include "Platform/UserDefaults/UserDefaults.hpp"

namespace quillary {

// The one-run override of the pipeline's speech check, per episode, kept in
// the user's preferences under "forceTranscribe-" and the guid as stored.
// Never fails: a preferences file that cannot be written is logged.
struct ForceTranscribeStore {
    std::shared_ptr<platform::userdefaults::UserDefaults> defaults;

    explicit ForceTranscribeStore(std::shared_ptr<platform::userdefaults::UserDefaults> defaults);
    // Over the user's preferences file (Paths::userDefaultsURL).
    static ForceTranscribeStore standard();

    static std::string key(const std::string& guid) { return "forceTranscribe-" + guid; }

    bool isForced(const std::string& guid) const;
    void setForced(const std::string& guid) const;
    void clear(const std::string& guid) const;
};

}  // namespace quillary
