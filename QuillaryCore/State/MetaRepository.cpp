// The meta keys: plain values, the missing-transcript set and the clean-shutdown flag.
#include "QuillaryCore/State/MetaRepository.hpp"

#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "QuillaryCore/State/LibraryQueries.hpp"
#include "QuillaryCore/State/StateStoreError.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::Value;

std::set<std::string> decodeGuidSet(const std::optional<std::string>& stored) {
    std::set<std::string> guids;
    if (!stored || stored->empty()) return guids;
    nlohmann::json array = nlohmann::json::parse(*stored, nullptr, false);
    if (!array.is_array()) return guids;
    for (const auto& element : array) {
        if (!element.is_string()) return {};
        guids.insert(element.get<std::string>());
    }
    return guids;
}

// A compact JSON array; std::set orders UTF-8 texts by code point.
std::string encodeGuidArray(const std::set<std::string>& guids) {
    try {
        return nlohmann::json(std::vector<std::string>(guids.begin(), guids.end())).dump();
    } catch (const nlohmann::json::exception& error) {
        throw StateStoreError(StateStoreErrorCode::encodingFailed,
                              fmt::format("The list of missing transcripts could not be saved: {}", error.what()));
    }
}

}  // namespace

void MetaRepository::setMeta(const std::string& key, const std::string& value) {
    queue().write([&](Connection& db) {
        db.execute("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                   {Value(key), Value(value)});
    });
}

std::optional<std::string> MetaRepository::metaValue(const std::string& key) {
    return queue().read([&](Connection& db) { return LibraryQueries::metaValue(db, key); });
}

std::set<std::string> MetaRepository::transcriptAbsentGuids() {
    return decodeGuidSet(metaValue(transcriptAbsentMetaKey));
}

void MetaRepository::addTranscriptAbsentGuids(const std::set<std::string>& guids) {
    if (guids.empty()) return;
    // Read and write in one transaction, so that a concurrent addition from
    // another store cannot be overwritten and lost.
    queue().write([&](Connection& db) {
        auto stored = db.queryOne("SELECT value FROM meta WHERE key = ?", {Value(transcriptAbsentMetaKey)});
        std::set<std::string> merged = decodeGuidSet(stored ? stored->optionalText("value") : std::nullopt);
        merged.insert(guids.begin(), guids.end());
        db.execute("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                   {Value(transcriptAbsentMetaKey), Value(encodeGuidArray(merged))});
    });
}

void MetaRepository::clearTranscriptAbsentGuids() { setMeta(transcriptAbsentMetaKey, ""); }

void MetaRepository::markCleanShutdown() { setMeta(cleanShutdownMetaKey, "1"); }

bool MetaRepository::consumeCleanShutdownFlag() {
    const bool clean = metaValue(cleanShutdownMetaKey) == "1";
    setMeta(cleanShutdownMetaKey, "0");
    return clean;
}

}  // namespace quillary
