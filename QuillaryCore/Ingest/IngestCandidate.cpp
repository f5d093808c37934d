#include "QuillaryCore/Ingest/IngestCandidate.hpp"

#include <utility>

#include "Platform/Unicode/CaseMapping.hpp"

namespace quillary {

namespace {

// A trailing separator names the same file; the path stays as given otherwise.
std::filesystem::path withoutTrailingSeparator(const std::filesystem::path& url) {
    std::string text = url.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

IngestCandidate::MediaType mediaTypeOf(const std::filesystem::path& url) {
    // A file without extension gives a lone full stop, which no set holds.
    std::string extension = withoutTrailingSeparator(url).extension().string();
    if (extension.empty()) extension = ".";
    extension = platform::unicode::lowercased(extension);
    if (IngestCandidateClassifier::audioExtensions().contains(extension)) return IngestCandidate::MediaType::audio;
    if (IngestCandidateClassifier::videoExtensions().contains(extension)) return IngestCandidate::MediaType::video;
    return IngestCandidate::MediaType::unsupported;
}

}  // namespace

IngestCandidate::IngestCandidate(std::filesystem::path url, MediaType mediaType)
    : url(std::move(url)), mediaType(mediaType) {}

std::string IngestCandidate::id() const { return withoutTrailingSeparator(url).string(); }

std::string IngestCandidate::name() const { return withoutTrailingSeparator(url).filename().string(); }

std::string rawValue(IngestCandidate::MediaType mediaType) {
    switch (mediaType) {
        case IngestCandidate::MediaType::audio: return "audio";
        case IngestCandidate::MediaType::video: return "video";
        case IngestCandidate::MediaType::unsupported: return "unsupported";
    }
    return "unsupported";
}

const std::set<std::string>& IngestCandidateClassifier::audioExtensions() {
    static const std::set<std::string> extensions{".mp3", ".m4a", ".m4b", ".wav", ".aiff",
                                                  ".aif", ".flac", ".ogg", ".oga", ".opus"};
    return extensions;
}

const std::set<std::string>& IngestCandidateClassifier::videoExtensions() {
    static const std::set<std::string> extensions{".mp4", ".m4v", ".mov", ".mkv", ".webm", ".avi", ".wmv"};
    return extensions;
}

IngestCandidate IngestCandidateClassifier::classify(const std::filesystem::path& url) {
    return IngestCandidate(url, mediaTypeOf(url));
}

std::vector<IngestCandidate> IngestCandidateClassifier::classify(const std::vector<std::filesystem::path>& urls,
                                                                 const std::set<std::string>& excludingPaths) {
    std::set<std::string> seen = excludingPaths;
    std::vector<IngestCandidate> candidates;
    for (const std::filesystem::path& url : urls) {
        IngestCandidate candidate = classify(url);
        if (!seen.insert(candidate.id()).second) continue;
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

}  // namespace quillary
