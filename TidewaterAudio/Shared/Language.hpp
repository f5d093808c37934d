#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewater {

enum class Script { latin, cyrillic, greek };

// The language hints the multilingual decoder filters tokens by.
enum class Language {
    english, spanish, french, german, italian, portuguese, romanian, dutch, danish, swedish, finnish, hungarian,
    estonian, latvian, lithuanian, maltese, polish, czech, slovak, slovenian, croatian, bosnian, russian, ukrainian,
    belarusian, bulgarian, serbian, greek,
};

namespace Languages {

const std::vector<Language>& allCases();
std::string rawValue(Language language);
// Exactly the 28 lower-case codes; nothing for any other text.
std::optional<Language> fromRawValue(std::string_view rawValue);
Script script(Language language);

}  // namespace Languages
}  // namespace tidewater
