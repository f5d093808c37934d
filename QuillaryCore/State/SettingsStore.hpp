#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "QuillaryCore/Models/Settings.hpp"

namespace quillary {

// Load and save of settings.yaml. Every save replaces the whole file in one
// step, so a reader (here or in the companion tool) sees the old file or the
// new one; two writers are not serialised and the last complete write wins.
class SettingsStore {
public:
    SettingsStore() = delete;

    // A missing file gives the defaults, saved first when asked (a failure of
    // that save is ignored). An existing file is read, its legacy keys
    // rewritten, decoded and completed by the set-up inference. Throws the
    // file's read error (platform::files::FileError), platform::yaml::YAMLError
    // or platform::yaml::DecodingError; the file is not touched then.
    static Settings load(const std::filesystem::path& url, bool persistDefaultOnMissing);

    // Creates the folder and writes the record atomically. When the file does
    // not decode, or the record replaces a list that the file held in an
    // unreadable form, the file is copied beside itself first
    // ("settings.unreadable-<seconds>.bak").
    // Throws platform::files::FileError or platform::yaml::YAMLError.
    static void save(const Settings& settings, const std::filesystem::path& url);

    // Exactly the text `save` writes.
    static std::string yamlString(const Settings& settings);

    // The decoder alone: no legacy rewrite, no set-up inference.
    static Settings decode(std::string_view text);
};

}  // namespace quillary
