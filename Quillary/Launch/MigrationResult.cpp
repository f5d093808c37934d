#include "Quillary/Launch/MigrationResult.hpp"

namespace quillary::app {

std::string MigrationResult::text() const {
    switch (kind) {
    case Kind::copiedFallback:
        return std::string("copiedFallback(success: ") + (success ? "true" : "false") + ")";
    case Kind::backfilled: {
        std::string list;
        for (const std::string& name : files) list += (list.empty() ? "\"" : ", \"") + name + "\"";
        return "backfilled(files: [" + list + "])";
    }
    case Kind::alreadyMigrated: return "alreadyMigrated";
    case Kind::freshInstall: return "freshInstall";
    case Kind::movedAtomically: return "movedAtomically";
    }
    return "alreadyMigrated";
}

}  // namespace quillary::app
