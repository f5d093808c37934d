#pragma once

#include "QuillaryCore/Models/Settings.hpp"

namespace quillary {

// Which optional files the library writer puts beside each transcript.
struct Sidecars {
    bool srt = false;
    bool txt = false;
    bool html = false;
    bool okf = false;
    bool vtt = false;
    bool csv = false;

    // The save switches of the settings.
    static Sidecars from(const Settings& settings);
    static Sidecars all();

    bool operator==(const Sidecars&) const = default;
};

}  // namespace quillary
