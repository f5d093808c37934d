#pragma once

#include <optional>
#include <set>
#include <string>

#include "QuillaryCore/State/LibraryDatabase.hpp"

namespace quillary {

// The key-value rows of the table `meta`.
class MetaRepository {
public:
    static constexpr const char* transcriptAbsentMetaKey = "transcript_absent_guids";
    static constexpr const char* cleanShutdownMetaKey = "clean_shutdown";

    explicit MetaRepository(LibraryDatabase database) : database_(std::move(database)) {}

    void setMeta(const std::string& key, const std::string& value);
    std::optional<std::string> metaValue(const std::string& key);
    // Unreadable stored text gives the empty set.
    std::set<std::string> transcriptAbsentGuids();
    // Adds to the stored set in one write transaction.
    void addTranscriptAbsentGuids(const std::set<std::string>& guids);
    void clearTranscriptAbsentGuids();

    void markCleanShutdown();
    // True once after markCleanShutdown(); leaves "0" behind.
    bool consumeCleanShutdownFlag();

private:
    platform::sqlite::DatabaseQueue& queue() const { return database_.queue(); }

    LibraryDatabase database_;
};

}  // namespace quillary
