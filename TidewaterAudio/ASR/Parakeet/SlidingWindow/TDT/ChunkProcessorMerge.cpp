#include <algorithm>
#include <cmath>
#include <string_view>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Platform/Unicode/CaseMapping.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"
#include "TidewaterAudio/ASR/Parakeet/TokenDeduplication/SequenceMatcher.hpp"

namespace tidewater {
namespace {

constexpr double frameDuration = 0.08;
constexpr std::string_view wordMark = "\xE2\x96\x81";

double startTime(const TimedToken& token) { return static_cast<double>(token.timestamp) * frameDuration; }
double endTime(const TimedToken& token) { return startTime(token) + frameDuration; }

bool isSafe(const std::optional<std::set<std::int64_t>>& safeIds, std::int64_t id) {
    return safeIds && safeIds->count(id) > 0;
}

std::optional<std::size_t> wordInitialIndex(const std::vector<TimedToken>& tokens, std::int64_t endingAt,
                                            const std::optional<std::set<std::int64_t>>& safeIds) {
    for (std::int64_t i = endingAt; i >= 0; --i)
        if (isSafe(safeIds, tokens[static_cast<std::size_t>(i)].token)) return static_cast<std::size_t>(i);
    return std::nullopt;
}

bool popSeamWord(std::vector<TimedToken>& tokens, const std::optional<std::set<std::int64_t>>& safeIds) {
    for (std::size_t i = tokens.size(); i-- > 0;) {
        if (isSafe(safeIds, tokens[i].token)) {
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i), tokens.end());
            return true;
        }
    }
    return false;
}

void append(std::vector<TimedToken>& to, const std::vector<TimedToken>& from, std::size_t begin, std::size_t end) {
    if (begin < end) to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(begin),
                               from.begin() + static_cast<std::ptrdiff_t>(end));
}

// Scalars of a UTF-8 text, for trimming by character properties.
std::vector<UChar32> scalars(const std::string& text) {
    std::vector<UChar32> result;
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (offset < length) {
        UChar32 scalar;
        U8_NEXT(text.data(), offset, length, scalar);
        result.push_back(scalar < 0 ? 0xFFFD : scalar);
    }
    return result;
}

std::string utf8(const std::vector<UChar32>& text, std::size_t begin, std::size_t end) {
    std::string result;
    for (std::size_t i = begin; i < end; ++i) {
        char buffer[4];
        std::int32_t written = 0;
        U8_APPEND_UNSAFE(buffer, written, text[i]);
        result.append(buffer, static_cast<std::size_t>(written));
    }
    return result;
}

bool isTrimmed(UChar32 scalar) {
    if (scalar == '\n' || scalar == '\r' || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029 ||
        scalar == 0x0B || scalar == 0x0C)
        return false;
    return (U_GET_GC_MASK(scalar) & U_GC_P_MASK) != 0 || u_isUWhiteSpace(scalar);
}

std::string core(const std::string& text) {
    const auto all = scalars(text);
    std::size_t begin = 0;
    std::size_t end = all.size();
    while (begin < end && isTrimmed(all[begin])) ++begin;
    while (end > begin && isTrimmed(all[end - 1])) --end;
    return utf8(all, begin, end);
}

struct Word {
    std::vector<TimedToken> tokens;
    std::string core;
    std::int64_t startTimestamp;
    bool endsSentence;
};

std::string withoutWordMark(const std::string& piece) {
    if (piece.starts_with(wordMark)) return piece.substr(wordMark.size());
    if (piece.starts_with(' ')) return piece.substr(1);
    return piece;
}

std::vector<Word> splitIntoWords(const std::vector<TimedToken>& tokens, const ChunkProcessor::Vocabulary& vocabulary) {
    std::vector<Word> words;
    std::vector<std::string> texts;
    for (const auto& token : tokens) {
        const auto found = vocabulary.find(token.token);
        const std::string piece = found == vocabulary.end() ? std::string() : found->second;
        const bool starts = piece.starts_with(wordMark) || piece.starts_with(' ');
        if (words.empty() || starts) {
            words.push_back(Word{{}, {}, token.timestamp, false});
            texts.emplace_back();
        }
        words.back().tokens.push_back(token);
        texts.back() += withoutWordMark(piece);
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i].core = core(texts[i]);
        words[i].endsSentence = !texts[i].empty() && std::string_view(".?!:").find(texts[i].back()) != std::string_view::npos;
    }
    return words;
}

bool startsWithLetter(const std::string& text) {
    const auto all = scalars(text);
    return !all.empty() && u_isalpha(all.front());
}

}  // namespace

std::vector<TimedToken> ChunkProcessor::mergeChunks(
    const std::vector<TimedToken>& left, const std::vector<TimedToken>& right,
    const std::optional<std::set<std::int64_t>>& spliceSafeTokenIds,
    const std::optional<std::map<std::int64_t, std::int64_t>>& caseVariantIds) const {
    if (left.empty()) return right;
    if (right.empty()) return left;
    const double leftEnd = endTime(left.back());
    const double rightStart = startTime(right.front());
    if (leftEnd <= rightStart) {
        auto joined = left;
        append(joined, right, 0, right.size());
        return joined;
    }
    std::vector<IndexedToken> overlapLeft;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (endTime(left[i]) > rightStart - overlapSeconds_)
            overlapLeft.push_back({static_cast<std::int64_t>(i), left[i], startTime(left[i]), endTime(left[i])});
    std::vector<IndexedToken> overlapRight;
    for (std::size_t i = 0; i < right.size(); ++i)
        if (startTime(right[i]) < leftEnd + overlapSeconds_)
            overlapRight.push_back({static_cast<std::int64_t>(i), right[i], startTime(right[i]), endTime(right[i])});
    if (overlapLeft.size() < 2 || overlapRight.size() < 2)
        return mergeByMidpoint(left, right, leftEnd, rightStart, frameDuration, spliceSafeTokenIds);

    const double tolerance = overlapSeconds_ * 0.5;
    const bool useCaseMap = caseVariantIds && !caseVariantIds->empty();
    std::function<bool(const IndexedToken&, const IndexedToken&)> matches = [&](const IndexedToken& a,
                                                                                const IndexedToken& b) {
        bool same = a.token.token == b.token.token;
        if (!same && useCaseMap) {
            const auto first = caseVariantIds->find(a.token.token);
            const auto second = caseVariantIds->find(b.token.token);
            same = first != caseVariantIds->end() && second != caseVariantIds->end() && first->second == second->second;
        }
        return same && std::fabs(a.start - b.start) < tolerance;
    };

    std::vector<std::pair<std::size_t, std::size_t>> bestRun;
    for (std::size_t i = 0; i < overlapLeft.size(); ++i) {
        for (std::size_t j = 0; j < overlapRight.size(); ++j) {
            if (!matches(overlapLeft[i], overlapRight[j])) continue;
            std::vector<std::pair<std::size_t, std::size_t>> run;
            for (std::size_t k = 0; i + k < overlapLeft.size() && j + k < overlapRight.size() &&
                                    matches(overlapLeft[i + k], overlapRight[j + k]);
                 ++k)
                run.emplace_back(i + k, j + k);
            if (run.size() > bestRun.size()) bestRun = std::move(run);
        }
    }
    const std::size_t threshold = std::max<std::size_t>(overlapLeft.size(), 3) / 2;
    if (bestRun.size() >= threshold)
        return mergeUsingMatches(bestRun, overlapLeft, overlapRight, left, right, spliceSafeTokenIds);

    std::vector<std::pair<std::size_t, std::size_t>> common;
    for (const auto& match : SequenceMatcher::findLongestCommonSubsequence(overlapLeft, overlapRight, matches))
        common.emplace_back(static_cast<std::size_t>(match.leftStartIndex), static_cast<std::size_t>(match.rightStartIndex));
    if (!common.empty()) return mergeUsingMatches(common, overlapLeft, overlapRight, left, right, spliceSafeTokenIds);
    return mergeByMidpoint(left, right, leftEnd, rightStart, frameDuration, spliceSafeTokenIds);
}

std::vector<TimedToken> ChunkProcessor::mergeUsingMatches(
    const std::vector<std::pair<std::size_t, std::size_t>>& matches, const std::vector<IndexedToken>& overlapLeft,
    const std::vector<IndexedToken>& overlapRight, const std::vector<TimedToken>& left,
    const std::vector<TimedToken>& right, const SafeIds& spliceSafeTokenIds) const {
    std::vector<std::size_t> leftPositions;
    std::vector<std::size_t> rightPositions;
    for (const auto& [l, r] : matches) {
        leftPositions.push_back(static_cast<std::size_t>(overlapLeft[l].index));
        rightPositions.push_back(static_cast<std::size_t>(overlapRight[r].index));
    }
    std::vector<TimedToken> result(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(leftPositions[0]));
    for (std::size_t k = 0; k < matches.size(); ++k) {
        result.push_back(left[leftPositions[k]]);
        if (k + 1 == matches.size()) break;
        const std::size_t leftGap = leftPositions[k + 1] - leftPositions[k] - 1;
        const std::size_t rightGap =
            rightPositions[k + 1] > rightPositions[k] ? rightPositions[k + 1] - rightPositions[k] - 1 : 0;
        if (rightGap > leftGap)
            append(result, right, rightPositions[k] + 1, rightPositions[k + 1]);
        else
            append(result, left, leftPositions[k] + 1, leftPositions[k + 1]);
    }
    const std::size_t lastLeft = leftPositions.back();
    const std::size_t lastRight = rightPositions.back();
    const std::size_t tail = lastRight + 1;
    if (tail >= right.size()) return result;
    if (!spliceSafeTokenIds || isSafe(spliceSafeTokenIds, right[tail].token)) {
        append(result, right, tail, right.size());
        return result;
    }
    const auto wordStart = wordInitialIndex(right, static_cast<std::int64_t>(lastRight), spliceSafeTokenIds);
    if (wordStart && popSeamWord(result, spliceSafeTokenIds)) {
        append(result, right, *wordStart, right.size());
        return result;
    }
    for (std::size_t i = lastLeft + 1; i < left.size() && !isSafe(spliceSafeTokenIds, left[i].token); ++i)
        result.push_back(left[i]);
    std::size_t from = tail;
    while (from < right.size() && !isSafe(spliceSafeTokenIds, right[from].token)) ++from;
    append(result, right, from < right.size() ? from : tail, right.size());
    return result;
}

std::vector<TimedToken> ChunkProcessor::mergeByMidpoint(const std::vector<TimedToken>& left,
                                                        const std::vector<TimedToken>& right, double leftEndTime,
                                                        double rightStartTime, double frameDuration,
                                                        const SafeIds& spliceSafeTokenIds) {
    const double cutoff = (leftEndTime + rightStartTime) * 0.5;
    auto firstAtOrAfter = [&](const std::vector<TimedToken>& tokens) {
        std::size_t i = 0;
        while (i < tokens.size() && static_cast<double>(tokens[i].timestamp) * frameDuration < cutoff) ++i;
        return i;
    };
    std::size_t leftCut = firstAtOrAfter(left);
    std::size_t rightCut = firstAtOrAfter(right);
    if (spliceSafeTokenIds) {
        if (leftCut > 0 && leftCut < left.size())
            while (leftCut < left.size() && !isSafe(spliceSafeTokenIds, left[leftCut].token)) ++leftCut;
        if (rightCut < right.size()) {
            std::size_t moved = rightCut;
            while (moved < right.size() && !isSafe(spliceSafeTokenIds, right[moved].token)) ++moved;
            if (moved < right.size()) rightCut = moved;
        }
    }
    std::vector<TimedToken> result(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(leftCut));
    append(result, right, rightCut, right.size());
    return result;
}

std::vector<TimedToken> ChunkProcessor::collapseSeamWordDuplicates(const std::vector<TimedToken>& tokens,
                                                                   const Vocabulary& vocabulary) const {
    if (vocabulary.empty() || tokens.size() <= 1) return tokens;
    const auto maxGap = static_cast<std::int64_t>(std::round(overlapSeconds_ / frameDuration));
    const auto words = splitIntoWords(tokens, vocabulary);
    std::vector<bool> kept(words.size(), true);
    std::optional<std::size_t> previous;
    for (std::size_t current = 0; current < words.size(); ++current) {
        const auto& cur = words[current];
        if (!previous || words[*previous].core.empty() || cur.core.empty() || cur.core == words[*previous].core) {
            previous = current;
            continue;
        }
        const auto& prev = words[*previous];
        const std::string lowerCurrent = platform::unicode::lowercased(cur.core);
        const std::string lowerPrevious = platform::unicode::lowercased(prev.core);
        if (lowerCurrent != lowerPrevious || !startsWithLetter(cur.core) || prev.endsSentence ||
            cur.startTimestamp - prev.startTimestamp > maxGap) {
            previous = current;
            continue;
        }
        if (cur.core != lowerCurrent) {
            kept[current] = false;
        } else if (prev.core != lowerPrevious) {
            kept[*previous] = false;
            previous = current;
        }
    }
    std::vector<TimedToken> result;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (kept[i]) result.insert(result.end(), words[i].tokens.begin(), words[i].tokens.end());
    return result;
}

}  // namespace tidewater
