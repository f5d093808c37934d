#pragma once

#include <string>
#include <vector>

#include "QuillaryCore/Ingest/OneOffLinkKind.hpp"

namespace quillary {

// One row of a pick list of links; identified by its link.
struct BatchEntry {
    BatchEntry(std::string url, std::string title, OneOffLinkKind kind, bool selected);

    const std::string& id() const { return url_; }
    const std::string& url() const { return url_; }
    OneOffLinkKind kind() const { return kind_; }

    std::string title;
    bool selected;

    bool operator==(const BatchEntry&) const = default;

private:
    std::string url_;
    OneOffLinkKind kind_;
};

// The entries without later ones of an exact link already seen; the first
// of each link keeps its own title, kind and selection.
std::vector<BatchEntry> deduplicatedByURL(const std::vector<BatchEntry>& entries);

// Batches larger than this ask for an explicit confirmation.
class BatchAvalancheGuard {
public:
    BatchAvalancheGuard() = delete;
    static constexpr int threshold = 50;
    static bool needsExplicitConfirmation(int count) { return count > threshold; }
};

}  // namespace quillary
