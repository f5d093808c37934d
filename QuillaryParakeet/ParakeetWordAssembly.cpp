#include "QuillaryParakeet/ParakeetWordAssembly.hpp"

#include <string_view>

namespace quillary::parakeet::ParakeetWordAssembly {
namespace {

constexpr std::string_view kWordMark = "\u2581";

bool isSpecial(const std::string& token) { return token.starts_with('<') && token.ends_with('>'); }

// The length of the word mark or space a token begins with, 0 for none.
std::size_t boundaryLength(const std::string& token) {
    if (token.starts_with(kWordMark)) return kWordMark.size();
    return token.starts_with(' ') ? 1 : 0;
}

struct Assembly {
    std::vector<TimedWord> words;
    std::string pieces;
    double start = 0;
    double end = 0;

    void emit() {
        if (!pieces.empty()) words.push_back({pieces, start, end});
        pieces.clear();
    }
};

}  // namespace

std::vector<TimedWord> words(const std::vector<tidewater::TokenTiming>& tokenTimings) {
    Assembly assembly;
    for (const tidewater::TokenTiming& timing : tokenTimings) {
        if (timing.token.empty() || isSpecial(timing.token)) continue;
        const std::size_t boundary = boundaryLength(timing.token);
        if (boundary > 0 || assembly.pieces.empty()) {
            assembly.emit();
            assembly.start = timing.startTime;
        }
        assembly.pieces += timing.token.substr(boundary);
        assembly.end = timing.endTime;
    }
    assembly.emit();
    return assembly.words;
}

}  // namespace quillary::parakeet::ParakeetWordAssembly
