#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <numeric>

#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TidewaterAudio/ASR/Parakeet/TokenDeduplication/SequenceMatcher.hpp"
#include "TidewaterAudio/Shared/ASRConstants.hpp"

namespace tidewater {
namespace {

std::string replacedWordMarks(const std::string& text) {
    std::string result;
    const std::string_view mark = ASRConstants::sentencePieceWordBoundary;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, mark.size(), mark) == 0) {
            result += ' ';
            i += mark.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}

// Frames by which timings are shifted earlier; read on every call.
std::int64_t emissionDelayFrames() {
    const char* raw = std::getenv("TDT_EMISSION_DELAY_FRAMES");
    if (raw == nullptr || *raw == '\0') return 1;
    std::string_view text = raw;
    if (text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 1;
    return value;
}

}  // namespace

std::string AsrManager::normalizedTimingToken(const std::string& piece) { return replacedWordMarks(piece); }

std::string AsrManager::convertTokensToText(const std::vector<std::int64_t>& tokenIds) const {
    if (tokenIds.empty()) return {};
    const auto pieces = vocabulary();
    std::string joined;
    for (auto id : tokenIds) {
        const auto found = pieces.find(id);
        if (found != pieces.end()) joined += found->second;
    }
    const std::string text = replacedWordMarks(joined);
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<TokenTiming> AsrManager::createTokenTimings(const std::vector<std::int64_t>& tokenIds,
                                                        const std::vector<std::int64_t>& timestamps,
                                                        const std::vector<float>& confidences,
                                                        const std::vector<std::int64_t>& tokenDurations) const {
    const std::size_t n = tokenIds.size();
    if (n == 0 || timestamps.size() != n || confidences.size() != n) return {};
    const bool haveDurations = !tokenDurations.empty();
    const std::vector<std::int64_t> durations = haveDurations ? tokenDurations : std::vector<std::int64_t>(n, 0);
    struct Entry {
        std::int64_t id, timestamp, duration;
        float confidence;
    };
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < std::min(n, durations.size()); ++i)
        entries.push_back({tokenIds[i], timestamps[i], durations[i], confidences[i]});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.timestamp < b.timestamp; });
    const std::int64_t delay = emissionDelayFrames();
    const double frame = ASRConstants::secondsPerEncoderFrame;
    const auto pieces = vocabulary();
    std::vector<TokenTiming> timings;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        const double start = static_cast<double>(std::max<std::int64_t>(e.timestamp - delay, 0)) * frame;
        double end;
        if (haveDurations && e.duration > 0) {
            end = start + std::max(static_cast<double>(e.duration) * frame, frame);
        } else if (i + 1 < entries.size()) {
            const double next = static_cast<double>(std::max<std::int64_t>(entries[i + 1].timestamp - delay, 0)) * frame;
            end = std::max(next, start + frame);
        } else {
            end = start + frame;
        }
        end = std::max(end, start + 0.001);
        const auto found = pieces.find(e.id);
        const std::string piece = found != pieces.end() ? found->second : "token_" + std::to_string(e.id);
        timings.push_back(TokenTiming{normalizedTimingToken(piece), e.id, start, end, e.confidence});
    }
    return timings;
}

float AsrManager::calculateConfidence(std::int64_t tokenCount, bool isEmpty,
                                      const std::vector<float>& tokenConfidences) const {
    if (isEmpty) return ASRConstants::minConfidence;
    if (tokenConfidences.empty() || static_cast<std::int64_t>(tokenConfidences.size()) != tokenCount) {
        logger_.warning("Expected token confidences but got none - this should not happen");
        return 0.5f;
    }
    float sum = 0;
    for (float confidence : tokenConfidences) sum += confidence;
    const float mean = sum / static_cast<float>(tokenCount);
    return std::max(std::min(mean, ASRConstants::maxConfidence), ASRConstants::minConfidence);
}

std::pair<std::vector<std::int64_t>, std::int64_t> AsrManager::removeDuplicateTokenSequence(
    const std::vector<std::int64_t>& previous, const std::vector<std::int64_t>& current, std::int64_t maxOverlap) const {
    std::vector<std::int64_t> working = current;
    std::int64_t dropped = 0;
    const auto& punctuation = ASRConstants::punctuationTokens;
    if (!previous.empty() && !current.empty() && previous.back() == current.front() &&
        std::find(std::begin(punctuation), std::end(punctuation), current.front()) != std::end(punctuation)) {
        working.erase(working.begin());
        dropped = 1;
    }
    const std::function<bool(const std::int64_t&, const std::int64_t&)> equal =
        [](const std::int64_t& a, const std::int64_t& b) { return a == b; };
    if (auto match = SequenceMatcher::findSuffixPrefixMatch(previous, working, maxOverlap, equal)) {
        logger_.debug("Found exact suffix-prefix overlap of length " + std::to_string(match->length));
        working.erase(working.begin(), working.begin() + match->length);
        return {working, match->length + dropped};
    }
    const std::int64_t boundary = config_.tdtConfig().boundarySearchFrames;
    const auto searchLength = std::min<std::int64_t>(static_cast<std::int64_t>(previous.size()), 15);
    if (searchLength >= 2) {
        if (auto match = SequenceMatcher::findBoundedSubstringMatch(previous, working, searchLength, boundary, equal)) {
            const std::int64_t removed = match->rightStartIndex + match->length;
            logger_.debug("Found duplicate sequence length=" + std::to_string(match->length) +
                          " at currStart=" + std::to_string(match->rightStartIndex) +
                          " (boundarySearch=" + std::to_string(boundary) + ")");
            working.erase(working.begin(), working.begin() + removed);
            return {working, removed + dropped};
        }
    }
    return {working, dropped};
}

}  // namespace tidewater
