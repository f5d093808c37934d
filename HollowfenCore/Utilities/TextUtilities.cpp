#include "HollowfenCore/Utilities/TextUtilities.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Whitespace.hpp"

namespace hollowfen {
namespace {

const std::set<std::string> strongBreaks = {".", "!", "?", "\n"};
const std::set<std::string> weakBreaks = {",", ";", ":", "-", "\u2013"};

std::string joined(const std::vector<std::string>& characters, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < characters.size(); ++i) text += characters[i];
    return text;
}

bool longEnough(const std::string& fragment, int minTokenCount,
                const std::function<std::vector<int>(const std::string&)>& encode) {
    return static_cast<long>(encode(fragment).size()) >= minTokenCount;
}

}  // namespace

std::vector<std::string> matchingGlob(const std::vector<std::string>& names, const std::string& glob) {
    std::vector<std::string> kept;
    for (const auto& name : names) {
        if (fnmatch(glob.c_str(), name.c_str(), 0) == 0) kept.push_back(name);
    }
    return kept;
}

std::string trimmingFromEnd(std::string_view text, std::string_view character, int upto) {
    std::vector<std::string> characters = platform::unicode::graphemeClusters(text);
    for (int removed = 0; removed < upto && !characters.empty() && characters.back() == character; ++removed) {
        characters.pop_back();
    }
    return joined(characters, 0);
}

std::optional<std::string> lastNaturalBoundary(std::string_view text, int minTokenCount,
                                               const std::function<std::vector<int>(const std::string&)>& encode) {
    const std::vector<std::string> characters = platform::unicode::graphemeClusters(text);
    for (const auto* breaks : {&strongBreaks, &weakBreaks}) {
        auto last = std::find_if(characters.rbegin(), characters.rend(),
                                 [&](const std::string& c) { return breaks->count(c) > 0; });
        if (last == characters.rend()) continue;
        std::size_t after = static_cast<std::size_t>(characters.rend() - last);
        std::string fragment = platform::unicode::trimmingWhitespaceAndNewlines(joined(characters, after));
        if (longEnough(fragment, minTokenCount, encode)) return fragment;
    }
    auto blank = std::find(characters.rbegin(), characters.rend(), " ");
    if (blank == characters.rend()) return std::nullopt;
    std::size_t from = static_cast<std::size_t>(characters.rend() - blank) - 1;
    std::string fragment = platform::unicode::trimmingWhitespaceAndNewlines(joined(characters, from));
    if (longEnough(fragment, minTokenCount, encode)) return fragment;
    return std::nullopt;
}

float rounded(float value, int places) {
    float factor = std::pow(10.0f, static_cast<float>(places));
    return std::round(value * factor) / factor;
}

std::string resolveAbsolutePath(std::string_view path) {
    std::string expanded(path);
    if (!expanded.empty() && expanded.front() == '~') {
        const char* home = std::getenv("HOME");
        expanded = std::string(home ? home : "") + expanded.substr(1);
    }
    if (!expanded.empty() && expanded.front() == '/') return expanded;
    return (std::filesystem::current_path() / expanded).string();
}

}  // namespace hollowfen
