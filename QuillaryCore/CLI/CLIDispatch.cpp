#include "QuillaryCore/CLI/CLIDispatch.hpp"

namespace quillary::CLIDispatch {

const std::vector<std::string>& handledCommands() {
    static const std::vector<std::string> words{"version",   "status",  "shows",         "episodes",
                                                "failed",    "stats",   "health",        "feed-health",
                                                "ig-doctor", "sources", "transcribe",    "transcript",
                                                "queue",     "library", "integrations",  "settings",
                                                "engine",    "retry",   "notifications", "docs",
                                                "help",      "mcp"};
    return words;
}

}  // namespace quillary::CLIDispatch
