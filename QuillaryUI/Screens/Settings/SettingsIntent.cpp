#include "QuillaryUI/Screens/Settings/SettingsIntent.hpp"

#include <array>

#include "QuillaryUI/Localisation/L.hpp"

namespace quillary::ui {
namespace {

struct IntentRow {
    SettingsIntent intent;
    std::string_view raw;
    std::string_view title;
};

constexpr std::array<IntentRow, 7> rows{{
    {SettingsIntent::app, "app", "App & account"},
    {SettingsIntent::getContentIn, "getContentIn", "Get content in"},
    {SettingsIntent::transcribe, "transcribe", "Transcribe"},
    {SettingsIntent::deliver, "deliver", "Deliver & store"},
    {SettingsIntent::autopilot, "autopilot", "Run on autopilot"},
    {SettingsIntent::connect, "connect", "Connect & extend"},
    {SettingsIntent::privacy, "privacy", "Privacy & data"},
}};

}  // namespace

std::string_view rawValue(SettingsIntent intent) { return rows[size_t(intent)].raw; }

std::optional<SettingsIntent> settingsIntentFromRawValue(std::string_view text) {
    for (const IntentRow& row : rows) {
        if (row.raw == text) return row.intent;
    }
    return std::nullopt;
}

QString title(SettingsIntent intent) { return L(rows[size_t(intent)].title); }

}  // namespace quillary::ui
