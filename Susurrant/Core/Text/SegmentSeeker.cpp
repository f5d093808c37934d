#include "Susurrant/Core/Text/SegmentSeeker.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Susurrant/Utilities/WhisperError.hpp"

namespace susurrant {

namespace {

constexpr float secondsPerToken = 0.02f;

bool isSilence(const DecodingResult& result, const DecodingOptions& options) {
    if (!options.noSpeechThreshold || !(result.noSpeechProb > *options.noSpeechThreshold)) return false;
    return !(options.logProbThreshold && result.avgLogProb > *options.logProbThreshold);
}

}  // namespace

TranscriptionSegment SegmentSeeker::makeSegment(const DecodingResult& result, const DecodingOptions& options,
                                                std::size_t begin, std::size_t end, std::int64_t id, int currentSeek,
                                                float start, float finish, const WhisperTokenizer& tokenizer) const {
    TranscriptionSegment segment;
    segment.id = id;
    segment.seek = currentSeek;
    segment.start = start;
    segment.end = finish;
    std::vector<int> textTokens;
    for (std::size_t i = begin; i < end; ++i) {
        const auto token = result.tokens[i];
        segment.tokens.push_back(token);
        if (i < result.tokenLogProbs.size()) segment.tokenLogProbs.push_back(result.tokenLogProbs[i]);
        if (!options.skipSpecialTokens || token < tokenizer.specialTokens().specialTokenBegin) {
            textTokens.push_back(static_cast<int>(token));
        }
    }
    segment.text = tokenizer.decode(textTokens);
    segment.temperature = result.temperature;
    segment.avgLogprob = result.avgLogProb;
    segment.compressionRatio = result.compressionRatio;
    segment.noSpeechProb = result.noSpeechProb;
    return segment;
}

std::pair<int, std::optional<std::vector<TranscriptionSegment>>> SegmentSeeker::findSeekPointAndSegments(
    const DecodingResult& r, const DecodingOptions& options, int allSegmentsCount, int currentSeek, int segmentSize,
    int sampleRate, int timeToken, const WhisperTokenizer& tokenizer) const {
    if (isSilence(r, options)) return {currentSeek + segmentSize, std::nullopt};
    const std::size_t count = r.tokens.size();
    std::vector<bool> marks(count);
    for (std::size_t i = 0; i < count; ++i) marks[i] = r.tokens[i] >= timeToken;
    const bool singleTimestampEnding = count >= 3 && !marks[count - 3] && marks[count - 2] && !marks[count - 1];
    const bool noTimestampEnding = count >= 3 && !marks[count - 3] && !marks[count - 2] && !marks[count - 1];
    std::vector<std::size_t> sliceEnds;
    for (std::size_t i = 1; i < count; ++i) {
        if (marks[i - 1] && marks[i]) sliceEnds.push_back(i);
    }
    const float offset = static_cast<float>(currentSeek) / static_cast<float>(sampleRate);
    auto timeOf = [&](std::int64_t token) { return static_cast<float>(token - timeToken) * secondsPerToken; };
    std::vector<TranscriptionSegment> segments;

    if (sliceEnds.empty()) {
        float duration = static_cast<float>(segmentSize) / static_cast<float>(sampleRate);
        for (std::size_t i = count; i-- > 0;) {
            if (r.tokens[i] > timeToken) {
                duration = timeOf(r.tokens[i]);
                break;
            }
        }
        segments.push_back(makeSegment(r, options, 0, count, allSegmentsCount, currentSeek, offset, offset + duration, tokenizer));
        return {currentSeek + segmentSize, segments};
    }

    const std::size_t lastPair = sliceEnds.back();
    if (singleTimestampEnding) sliceEnds.push_back(count - 1);
    if (noTimestampEnding) sliceEnds.push_back(count);
    std::size_t previous = 0;
    for (std::size_t end : sliceEnds) {
        std::int64_t first = -1, last = -1;
        for (std::size_t i = previous; i < end; ++i) {
            if (!marks[i]) continue;
            if (first < 0) first = r.tokens[i];
            last = r.tokens[i];
        }
        if (first < 0) first = last = timeToken;
        segments.push_back(makeSegment(r, options, previous, end, allSegmentsCount + static_cast<int>(segments.size()),
                                       currentSeek, offset + timeOf(first), offset + timeOf(last), tokenizer));
        previous = end;
    }
    if (noTimestampEnding) return {currentSeek + segmentSize, segments};
    const std::size_t closing = singleTimestampEnding ? count - 2 : lastPair;
    const float advance = timeOf(r.tokens[closing]) * static_cast<float>(sampleRate);
    return {currentSeek + static_cast<int>(advance), segments};
}

std::pair<double, int> SegmentSeeker::minCostAndTrace(double costDiagonal, double costUp, double costLeft,
                                                      double matrixValue) {
    const double d = costDiagonal - matrixValue;
    const double u = costUp - matrixValue;
    const double l = costLeft - matrixValue;
    if (d < u && d < l) return {d, 0};
    if (u < d && u < l) return {u, 1};
    return {l, 2};
}

AlignmentPath SegmentSeeker::backtrace(const std::vector<std::vector<int>>& trace) {
    AlignmentPath path;
    int i = static_cast<int>(trace.size()) - 1;
    int j = trace.empty() ? -1 : static_cast<int>(trace[0].size()) - 1;
    while (i > 0 || j > 0) {
        path.textIndices.push_back(i - 1);
        path.timeIndices.push_back(j - 1);
        const int code = trace[i][j];
        if (code == 0) {
            --i;
            --j;
        } else if (code == 1) {
            --i;
        } else {
            --j;
        }
    }
    std::reverse(path.textIndices.begin(), path.textIndices.end());
    std::reverse(path.timeIndices.begin(), path.timeIndices.end());
    return path;
}

AlignmentPath SegmentSeeker::dynamicTimeWarping(const platform::coreml::MLMultiArray& matrix) const {
    if (matrix.shape().size() != 2) throw WhisperError::segmentingFailed("Invalid alignment matrix shape");
    const auto n = static_cast<std::size_t>(matrix.shape()[0]);
    const auto m = static_cast<std::size_t>(matrix.shape()[1]);
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> cost(n + 1, std::vector<double>(m + 1, infinity));
    std::vector<std::vector<int>> trace(n + 1, std::vector<int>(m + 1, -1));
    cost[0][0] = 0;
    for (std::size_t j = 1; j <= m; ++j) trace[0][j] = 2;
    for (std::size_t i = 1; i <= n; ++i) trace[i][0] = 1;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const double x = matrix.value(static_cast<std::int64_t>((i - 1) * m + (j - 1)));
            std::tie(cost[i][j], trace[i][j]) = minCostAndTrace(cost[i - 1][j - 1], cost[i - 1][j], cost[i][j - 1], x);
        }
    }
    return backtrace(trace);
}

std::vector<WordTiming> SegmentSeeker::findAlignment(const std::vector<int>& wordTokenIds,
                                                     const platform::coreml::MLMultiArray& alignmentWeights,
                                                     const std::vector<float>& tokenLogProbs,
                                                     const WhisperTokenizer& tokenizer) const {
    const AlignmentPath path = dynamicTimeWarping(alignmentWeights);
    const WordTokens split = tokenizer.splitToWordTokens(wordTokenIds);
    if (split.words.size() < 2) return {};
    std::vector<float> jumps;
    for (std::size_t k = 1; k < path.textIndices.size(); ++k) {
        if (path.textIndices[k] != path.textIndices[k - 1]) jumps.push_back(static_cast<float>(path.timeIndices[k]) * secondsPerToken);
    }
    std::vector<float> starts = {0.0f};
    starts.insert(starts.end(), jumps.begin(), jumps.end());
    std::vector<float> ends = jumps;
    ends.push_back(static_cast<float>(path.timeIndices.empty() ? 1500 : path.timeIndices.back()) * secondsPerToken);

    std::vector<WordTiming> words;
    std::size_t h = 0;
    for (std::size_t w = 0; w < split.words.size(); ++w) {
        const std::size_t length = split.wordTokens[w].size();
        // Reads stay inside the path and the log-probabilities actually given.
        const std::size_t last = h + length - 1;
        float sum = 0.0f;
        for (std::size_t i = h; i <= last && i < tokenLogProbs.size(); ++i) sum += tokenLogProbs[i];
        WordTiming timing;
        timing.word = split.words[w];
        timing.tokens.assign(split.wordTokens[w].begin(), split.wordTokens[w].end());
        timing.start = starts[std::min(h, starts.size() - 1)];
        timing.end = ends[std::min(last, ends.size() - 1)];
        timing.probability = std::exp(sum / static_cast<float>(length));
        words.push_back(std::move(timing));
        h += length;
    }
    return words;
}

std::pair<float, float> SegmentSeeker::calculateWordDurationConstraints(const std::vector<WordTiming>& alignment) {
    std::vector<float> durations;
    for (const auto& word : alignment) {
        if (word.end - word.start > 0) durations.push_back(word.end - word.start);
    }
    std::sort(durations.begin(), durations.end());
    float median = durations.empty() ? 0.0f : durations[durations.size() / 2];
    median = std::min(median, 0.7f);
    return {median, 2 * median};
}

std::vector<WordTiming> SegmentSeeker::truncateLongWordsAtSentenceBoundaries(std::vector<WordTiming> alignment,
                                                                             float maxDuration) {
    static const std::vector<std::string> marks = {".", "\u3002", "!", "\uFF01", "?", "\uFF1F"};
    auto isMark = [](const std::string& word) { return std::find(marks.begin(), marks.end(), word) != marks.end(); };
    if (alignment.size() < 2) return alignment;
    for (std::size_t i = 1; i < alignment.size(); ++i) {
        WordTiming& word = alignment[i];
        if (!(word.end - word.start > maxDuration)) continue;
        if (isMark(word.word)) {
            word.end = word.start + maxDuration;
        } else if (isMark(alignment[i - 1].word)) {
            word.start = word.end - maxDuration;
        }
    }
    return alignment;
}

}  // namespace susurrant
