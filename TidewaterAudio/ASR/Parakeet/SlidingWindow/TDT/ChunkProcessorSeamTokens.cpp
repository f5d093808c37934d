#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Platform/Unicode/CaseMapping.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"

namespace tidewater {
namespace {

bool isPunctuationOrSymbol(UChar32 scalar) {
    const auto mask = U_GET_GC_MASK(scalar);
    return (mask & (U_GC_P_MASK | U_GC_S_MASK)) != 0;
}

bool onlyPunctuationOrSymbols(const std::string& piece) {
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(piece.size());
    while (offset < length) {
        UChar32 scalar;
        U8_NEXT(piece.data(), offset, length, scalar);
        if (scalar < 0 || !isPunctuationOrSymbol(scalar)) return false;
    }
    return true;
}

}  // namespace

bool ChunkProcessor::isSpliceSafePiece(const std::string& piece) {
    if (piece.empty()) return false;
    if (piece.starts_with("\xE2\x96\x81") || piece.starts_with(' ')) return true;
    return onlyPunctuationOrSymbols(piece);
}

std::optional<std::set<std::int64_t>> ChunkProcessor::spliceSafeTokenIds(const Vocabulary& vocabulary) {
    if (vocabulary.empty()) return std::nullopt;
    std::set<std::int64_t> safe;
    for (const auto& [id, piece] : vocabulary)
        if (isSpliceSafePiece(piece)) safe.insert(id);
    return safe;
}

std::optional<std::map<std::int64_t, std::int64_t>> ChunkProcessor::caseVariantCanonicalIds(
    const Vocabulary& vocabulary) {
    if (vocabulary.empty()) return std::nullopt;
    std::map<std::string, std::vector<std::int64_t>> groups;
    for (const auto& [id, piece] : vocabulary) groups[platform::unicode::lowercased(piece)].push_back(id);
    std::map<std::int64_t, std::int64_t> canonical;
    for (const auto& [key, ids] : groups) {
        if (ids.size() < 2) continue;
        std::int64_t chosen = *std::min_element(ids.begin(), ids.end());
        for (auto id : ids) {
            if (vocabulary.at(id) == key) {
                chosen = id;
                break;
            }
        }
        for (auto id : ids) canonical[id] = chosen;
    }
    if (canonical.empty()) return std::nullopt;
    return canonical;
}

}  // namespace tidewater
