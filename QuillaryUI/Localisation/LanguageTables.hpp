#pragma once

#include <map>
#include <string>

namespace quillary::ui {

// One text table per language, keyed by the English interface text (with
// %lld in place of each whole number). English needs no entries: a key
// without a translation is its own text.
using TextTable = std::map<std::string, std::string, std::less<>>;

struct LanguageTables {
    // Language code ("de", "en") to its table.
    std::map<std::string, TextTable, std::less<>> languages;

    // The tables this build ships: German and English.
    static const LanguageTables& shipped();
};

}  // namespace quillary::ui
