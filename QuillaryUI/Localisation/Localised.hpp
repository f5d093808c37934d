#pragma once

#include <string>
#include <vector>

#include "QuillaryUI/Localisation/LanguageTables.hpp"

namespace quillary::ui {

// Which language the interface speaks, settled once at launch from the
// setting `app_language` ("system", "en", "de") before the first window.
class Localised {
public:
    Localised() = delete;

    // Sets the language in effect and returns its code: "de", "en", or
    // "system" when not even English is available. "de" and "en" (exactly)
    // are taken as they are; anything else is resolved from the preferred
    // languages, in order, by base code.
    static std::string configure(const std::string& appLanguage,
                                 const std::vector<std::string>& preferredLanguages = systemPreferredLanguages(),
                                 const LanguageTables& tables = LanguageTables::shipped());
    // The table of a language, or none when it is not shipped.
    static const TextTable* languageBundle(const std::string& code,
                                           const LanguageTables& tables = LanguageTables::shipped());
    // The code in effect: "de", "en", or "system" before `configure`.
    static std::string activeLanguage();
    // For code that keeps its own texts in both languages.
    static bool isGermanInEffect() { return activeLanguage() == "de"; }

    // The part of a language tag before "-" or "_", lower-cased.
    static std::string baseCode(const std::string& tag);
    // The desktop's preferred languages, most wanted first.
    static std::vector<std::string> systemPreferredLanguages();

    // The table lookups read; English when nothing was configured.
    static const TextTable& activeTable();
};

}  // namespace quillary::ui
