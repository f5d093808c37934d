#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "QuillaryCore/Shows/ShowProvenance.hpp"
#include "QuillaryCore/State/ShowProvenanceWriter.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

// Shows' provenance records in the library database's `meta` table, one per
// show under ShowProvenance::metaKey. Holds no state of its own; a read and
// the store that follows it are separate accesses, so of two writers on one
// slug the later wins.
class ProvenanceStore : public ShowProvenanceWriter {
public:
    explicit ProvenanceStore(StateStore store) : store_(std::move(store)) {}

    // A value that does not decode counts as absent. Database errors are thrown.
    std::optional<ShowProvenance> read(const std::string& slug);
    // Merges with the stored record: a blank source keeps the stored one, a
    // record without a snooze keeps the stored snooze.
    void write(const std::string& slug, const ShowProvenance& provenance);
    // Records the platform and source now.
    void capture(const std::string& slug, SourcePlatform platform, const std::string& sourceURL);
    // The stored record, or one rebuilt from up to 200 episode rows, stored
    // (a failure of that store is ignored) and returned.
    ShowProvenance resolve(const std::string& slug);
    // Snoozes the reconnect prompt; starts an Instagram record when none is readable.
    void deferUntil(const std::string& slug, std::chrono::system_clock::time_point until);
    void clearDefer(const std::string& slug);
    // True while a readable snooze lies strictly after `now`.
    bool isDeferred(const std::string& slug, std::chrono::system_clock::time_point now);

    void writeProvenance(const std::string& slug, const std::string& platform, const std::string& sourceURL,
                         const std::string& capturedAt) override;

private:
    void store(const std::string& slug, const ShowProvenance& provenance);

    StateStore store_;
};

}  // namespace quillary
