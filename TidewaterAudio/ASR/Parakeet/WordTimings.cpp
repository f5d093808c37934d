#include "TidewaterAudio/ASR/Parakeet/WordTimings.hpp"

#include <string_view>

namespace tidewater {
namespace {

constexpr std::string_view wordMark = "\xE2\x96\x81";

bool startsWord(const std::string& piece) {
    return piece.starts_with(wordMark) || piece.starts_with(' ');
}

std::string withoutWordMark(const std::string& piece) {
    if (piece.starts_with(wordMark)) return piece.substr(wordMark.size());
    if (piece.starts_with(' ')) return piece.substr(1);
    return piece;
}

std::string trimmedSpacesAndTabs(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<WordTiming> buildWordTimings(const std::vector<TokenTiming>& tokens) {
    std::vector<WordTiming> words;
    WordTiming current;
    auto flush = [&] {
        if (current.word.empty()) return;
        std::string trimmed = trimmedSpacesAndTabs(current.word);
        if (!trimmed.empty()) words.push_back(WordTiming{trimmed, current.startTime, current.endTime});
        current.word.clear();
    };
    for (const auto& token : tokens) {
        if (token.token.empty() || token.token == "<blank>" || token.token == "<pad>") continue;
        if (startsWord(token.token) || current.word.empty()) {
            flush();
            current = WordTiming{withoutWordMark(token.token), token.startTime, token.endTime};
        } else {
            current.word += token.token;
            current.endTime = token.endTime;
        }
    }
    flush();
    return words;
}

}  // namespace tidewater
