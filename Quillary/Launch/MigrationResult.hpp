#pragma once

#include <string>
#include <vector>

namespace quillary::app {

// How the data-folder migration ended.
struct MigrationResult {
    enum class Kind { copiedFallback, backfilled, alreadyMigrated, freshInstall, movedAtomically };

    Kind kind = Kind::alreadyMigrated;
    // copiedFallback: every file copied and verified.
    bool success = false;
    // backfilled: the known files copied over, in the order copied.
    std::vector<std::string> files;

    bool operator==(const MigrationResult&) const = default;

    static MigrationResult copied(bool success) { return {Kind::copiedFallback, success, {}}; }
    static MigrationResult backfill(std::vector<std::string> files) { return {Kind::backfilled, false, std::move(files)}; }
    static MigrationResult of(Kind kind) { return {kind, false, {}}; }

    // The console form: "freshInstall", "copiedFallback(success: true)",
    // "backfilled(files: [\"settings.yaml\"])".
    std::string text() const;
};

}  // namespace quillary::app
