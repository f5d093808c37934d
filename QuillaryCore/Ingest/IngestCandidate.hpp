#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quillary {

// One file staged on the add screen, with the kind its extension names.
struct IngestCandidate {
    enum class MediaType { audio, video, unsupported };

    IngestCandidate(std::filesystem::path url, MediaType mediaType);

    std::filesystem::path url;
    MediaType mediaType;

    // The file's path; candidates are identified by it.
    std::string id() const;
    std::string name() const;
    bool isIngestable() const { return mediaType != MediaType::unsupported; }

    bool operator==(const IngestCandidate&) const = default;
};

// "audio", "video" or "unsupported".
std::string rawValue(IngestCandidate::MediaType mediaType);

class IngestCandidateClassifier {
public:
    IngestCandidateClassifier() = delete;

    static const std::set<std::string>& audioExtensions();
    static const std::set<std::string>& videoExtensions();

    // By the last extension, letter case ignored.
    static IngestCandidate classify(const std::filesystem::path& url);
    // In input order, without files already staged and repeats within the
    // batch; unsupported files are kept so that they can be shown.
    static std::vector<IngestCandidate> classify(const std::vector<std::filesystem::path>& urls,
                                                 const std::set<std::string>& excludingPaths);
};

}  // namespace quillary
