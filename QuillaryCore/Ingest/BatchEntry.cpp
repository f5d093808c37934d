#include "QuillaryCore/Ingest/BatchEntry.hpp"

#include <set>
#include <utility>

namespace quillary {

BatchEntry::BatchEntry(std::string url, std::string title, OneOffLinkKind kind, bool selected)
    : title(std::move(title)), selected(selected), url_(std::move(url)), kind_(kind) {}

std::vector<BatchEntry> deduplicatedByURL(const std::vector<BatchEntry>& entries) {
    std::set<std::string> seen;
    std::vector<BatchEntry> unique;
    for (const BatchEntry& entry : entries) {
        if (seen.insert(entry.url()).second) unique.push_back(entry);
    }
    return unique;
}

}  // namespace quillary
