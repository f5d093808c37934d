#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/SQLite/Connection.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace statetest {

// A migrated store on a real file in a scratch folder.
class StateStoreTest : public testing::Test {
protected:
    StateStoreTest() : database(dir / "state.sqlite", true), store(database) {}

    // Inserts a pending episode; adjust the record before passing it.
    static quillary::Episode makeEpisode(const std::string& guid, const std::string& show = "show-a",
                                         const std::string& pubDate = "2024-01-01T00:00:00+00:00") {
        quillary::Episode episode;
        episode.guid = guid;
        episode.showSlug = show;
        episode.title = "Title " + guid;
        episode.pubDate = pubDate;
        episode.mp3Url = "https://example.invalid/" + guid + ".mp3";
        episode.statusText = "pending";
        return episode;
    }

    void sql(const std::string& statement, const std::vector<platform::sqlite::Value>& parameters = {}) {
        database.queue().write([&](platform::sqlite::Connection& db) { db.execute(statement, parameters); });
    }

    std::optional<platform::sqlite::Row> row(const std::string& query,
                                             const std::vector<platform::sqlite::Value>& parameters = {}) {
        return database.queue().read([&](platform::sqlite::Connection& db) { return db.queryOne(query, parameters); });
    }

    std::int64_t count(const std::string& query, const std::vector<platform::sqlite::Value>& parameters = {}) {
        return row(query, parameters)->integer("n");
    }

    testsupport::TempDir dir;
    // The raw connection, for rows no repository writes.
    quillary::LibraryDatabase database;
    quillary::StateStore store;
};

// Whether the shared log holds a line with this message (and component).
inline bool logged(const std::string& message, const std::string& component = "StateStore") {
    for (const auto& line : quillary::LogStore::shared().snapshot()) {
        if (line.message == message && line.component == component) return true;
    }
    return false;
}

inline std::optional<quillary::LogLine> lastLogLine(const std::string& message) {
    std::optional<quillary::LogLine> found;
    for (const auto& line : quillary::LogStore::shared().snapshot()) {
        if (line.message == message) found = line;
    }
    return found;
}

}  // namespace statetest
