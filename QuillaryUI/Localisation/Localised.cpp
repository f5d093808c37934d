#include "QuillaryUI/Localisation/Localised.hpp"

#include <algorithm>
#include <cctype>
#include <mutex>

#include <QLocale>

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary::ui {
namespace {

struct ActiveLanguage {
    std::mutex lock;
    std::string code = "system";
    const TextTable* table = nullptr;
};

ActiveLanguage& active() {
    static ActiveLanguage language;
    return language;
}

void setActive(std::string code, const TextTable* table) {
    std::lock_guard guard(active().lock);
    active().code = std::move(code);
    active().table = table;
}

std::string joined(const std::vector<std::string>& parts, size_t most) {
    std::string text;
    for (size_t i = 0; i < parts.size() && i < most; ++i) text += (i ? "," : "") + parts[i];
    return text;
}

}  // namespace

std::string Localised::baseCode(const std::string& tag) {
    std::string base = tag.substr(0, tag.find_first_of("-_"));
    std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return base;
}

std::vector<std::string> Localised::systemPreferredLanguages() {
    std::vector<std::string> languages;
    for (const QString& tag : QLocale::system().uiLanguages()) languages.push_back(tag.toStdString());
    return languages;
}

const TextTable* Localised::languageBundle(const std::string& code, const LanguageTables& tables) {
    auto found = tables.languages.find(code);
    return found == tables.languages.end() ? nullptr : &found->second;
}

std::string Localised::configure(const std::string& appLanguage, const std::vector<std::string>& preferredLanguages,
                                 const LanguageTables& tables) {
    if (appLanguage == "de" || appLanguage == "en") {
        if (const TextTable* table = languageBundle(appLanguage, tables)) {
            setActive(appLanguage, table);
            return appLanguage;
        }
    }
    std::map<std::string, std::string> shipped;  // base code → code, sorted by base code
    for (const char* code : {"de", "en"}) {
        if (languageBundle(code, tables)) shipped.emplace(baseCode(code), code);
    }
    std::string picked;
    for (const std::string& tag : preferredLanguages) {
        auto found = shipped.find(baseCode(tag));
        if (found != shipped.end()) {
            picked = found->second;
            break;
        }
    }
    std::vector<std::string> codes;
    for (const auto& entry : shipped) codes.push_back(entry.second);
    std::sort(codes.begin(), codes.end());
    Log::info("Localisation", "Localisation: system resolution",
              {{"preferred", joined(preferredLanguages, 3)},
               {"shipped", joined(codes, codes.size())},
               {"picked", picked.empty() ? "en" : picked}});
    if (!picked.empty()) {
        setActive(picked, languageBundle(picked, tables));
        return picked;
    }
    if (const TextTable* english = languageBundle("en", tables)) {
        setActive("en", english);
        return "en";
    }
    setActive("system", nullptr);
    return "system";
}

std::string Localised::activeLanguage() {
    std::lock_guard guard(active().lock);
    return active().code;
}

const TextTable& Localised::activeTable() {
    static const TextTable english;
    std::lock_guard guard(active().lock);
    return active().table ? *active().table : english;
}

}  // namespace quillary::ui
