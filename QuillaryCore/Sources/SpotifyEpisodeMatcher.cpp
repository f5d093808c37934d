#include "QuillaryCore/Sources/SpotifyEpisodeMatcher.hpp"

#include <functional>
#include <set>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Normalization.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"

namespace quillary::SpotifyEpisodeMatcher {
namespace {

std::set<std::string> tokens(std::string_view text) {
    std::set<std::string> result;
    for (std::string& piece : StringPieces::split(normalize(text), " ")) {
        if (!piece.empty()) result.insert(std::move(piece));
    }
    return result;
}

// The two passes shared by shows and episodes; `usable` says which
// candidates the fuzzy pass (and, for episodes, the exact pass) may take.
template <class Candidate>
std::optional<Candidate> best(std::string_view wanted, const std::vector<Candidate>& candidates, double threshold,
                              const std::function<std::string(const Candidate&)>& titleOf,
                              const std::function<bool(const Candidate&)>& usableForExact,
                              const std::function<bool(const Candidate&)>& usableForFuzzy) {
    std::string name = normalize(wanted);
    if (name.empty() || candidates.empty()) return std::nullopt;
    for (const Candidate& candidate : candidates) {
        if (usableForExact(candidate) && normalize(titleOf(candidate)) == name) return candidate;
    }
    const Candidate* chosen = nullptr;
    double chosenScore = 0;
    for (const Candidate& candidate : candidates) {
        if (!usableForFuzzy(candidate)) continue;
        double score = similarity(wanted, titleOf(candidate));
        if (!chosen || score > chosenScore) {
            chosen = &candidate;
            chosenScore = score;
        }
    }
    if (!chosen || chosenScore < threshold) return std::nullopt;
    return *chosen;
}

}  // namespace

std::string normalize(std::string_view text) {
    std::string folded = platform::unicode::lowercased(platform::unicode::foldDiacritics(text));
    std::u32string out;
    bool previousCopied = true;
    for (char32_t scalar : platform::unicode::scalars(folded)) {
        if (platform::unicode::isLetterMarkOrNumberScalar(scalar)) {
            out += scalar;
            previousCopied = true;
        } else if (previousCopied) {
            out += U' ';
            previousCopied = false;
        }
    }
    return StringPieces::trim(platform::unicode::utf8(out), " ");
}

double similarity(std::string_view a, std::string_view b) {
    std::set<std::string> left = tokens(a);
    std::set<std::string> right = tokens(b);
    if (left.empty() || right.empty()) return 0;
    std::size_t shared = 0;
    for (const std::string& token : left) shared += right.count(token);
    return static_cast<double>(shared) / static_cast<double>(left.size() + right.size() - shared);
}

std::optional<PodcastSearchResult> bestShow(std::string_view name, const std::vector<PodcastSearchResult>& results,
                                            double threshold) {
    return best<PodcastSearchResult>(
        name, results, threshold, [](const PodcastSearchResult& r) { return r.title; },
        [](const PodcastSearchResult&) { return true; },
        [](const PodcastSearchResult& r) { return !r.feedURL.empty(); });
}

std::optional<ManifestEntry> bestMatch(std::string_view episodeTitle, const std::vector<ManifestEntry>& entries,
                                       double threshold) {
    auto hasAudio = [](const ManifestEntry& e) { return !e.mp3URL.empty(); };
    return best<ManifestEntry>(
        episodeTitle, entries, threshold, [](const ManifestEntry& e) { return e.title; }, hasAudio, hasAudio);
}

}  // namespace quillary::SpotifyEpisodeMatcher
