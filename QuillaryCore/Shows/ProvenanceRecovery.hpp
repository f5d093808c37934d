#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Shows/ShowProvenance.hpp"

// Rebuilds the provenance of a show that never had one recorded, from what
// its episode rows reveal.
namespace quillary::ProvenanceRecovery {

struct EpisodeSignal {
    std::string guid;
    std::string mp3Url;
    std::optional<std::string> igProfile;
    bool operator==(const EpisodeSignal&) const = default;
};

// Instagram when a signal carries a non-blank profile (the first decides and
// is its source), else YouTube when a guid or media host looks like it,
// else a podcast; those two get the slug's words as a search phrase.
// `capturedAt` is left empty.
ShowProvenance recover(const std::string& slug, const std::vector<EpisodeSignal>& signals);

}  // namespace quillary::ProvenanceRecovery
