#pragma once

#include <optional>
#include <string_view>

#include "QuillaryCore/Ingest/OneOffLinkKind.hpp"

namespace quillary {

// Decide from the text alone, before any network access, what a link or
// query names. Domain tests are exact, case-sensitive substrings.
class OneOffLinkClassifier {
public:
    OneOffLinkClassifier() = delete;
    static OneOffLinkKind classify(std::string_view text);
};

enum class AddSourceKind { none, podcast, youtube, instagram, podcastSearch, genericURL };

class AddSourceClassifier {
public:
    AddSourceClassifier() = delete;
    // A single YouTube video goes to the transcribe-once flow (genericURL).
    static AddSourceKind classify(std::string_view text);
};

class AddClipboardPrefill {
public:
    AddClipboardPrefill() = delete;
    // True for clipboard text worth offering that is not what was added last.
    static bool shouldPrefill(const std::optional<std::string_view>& clipboard,
                              const std::optional<std::string_view>& lastAdded);
};

}  // namespace quillary
