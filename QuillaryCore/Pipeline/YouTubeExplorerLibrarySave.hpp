#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Errors/Error.hpp"
#include "QuillaryCore/Ingest/IngestResult.hpp"
#include "QuillaryCore/Pipeline/Engines/ExtractedTranscript.hpp"

namespace quillary {

class StateStore;
struct Settings;

class YouTubeExplorerLibrarySaveError : public platform::Error {
public:
    enum class Kind { episodeMissing };

    YouTubeExplorerLibrarySaveError(Kind kind, std::string guid);

    Kind kind() const { return kind_; }
    const std::string& guid() const { return guid_; }
    // episodeMissing("<guid>")
    std::string logDescription() const override;

private:
    Kind kind_;
    std::string guid_;
};

// Files a caption-based transcript from the YouTube explorer the way a
// transcribed episode is filed: a finished episode of a per-channel
// pseudo-show, its Markdown transcript and sidecars, and the pseudo-show
// grouped under the channel's creator when exactly one followed show names
// that person. Saving the same video again finds the same episode. Blocks on
// disk and database work; run it off the interface thread.
class YouTubeExplorerLibrarySave {
public:
    YouTubeExplorerLibrarySave() = delete;

    // Throws the intake's, the writer's and the database's errors, and
    // YouTubeExplorerLibrarySaveError when the episode vanished after the
    // intake. A failed creator link is logged and does not fail the save.
    static IngestResult save(const ExtractedTranscript& transcript, StateStore& store,
                             const std::filesystem::path& watchlistURL, const std::filesystem::path& outputRoot,
                             const Settings& settings);

private:
    static void autoLinkCreatorIfUnambiguous(const std::optional<std::string>& channelName, const std::string& ytSlug,
                                             const std::string& videoID, const std::filesystem::path& watchlistURL);
};

}  // namespace quillary
