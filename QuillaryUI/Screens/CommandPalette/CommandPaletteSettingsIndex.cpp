#include "QuillaryUI/Screens/CommandPalette/CommandPaletteSettingsIndex.hpp"

#include "QuillaryUI/Localisation/L.hpp"

namespace quillary::ui {
namespace {

// The platform names are shown as they stand in every language.
std::string shownTitle(const char* english) {
    const std::string text(english);
    if (text == "YouTube" || text == "Instagram") return text;
    return L(text).toStdString();
}

}  // namespace

std::vector<CommandPaletteSettingsEntry> commandPaletteSettingsIndex() {
    struct Row {
        const char* title;
        const char* keywords;
        SettingsIntent intent;
        const char* anchor;
    };
    using enum SettingsIntent;
    static const Row rows[] = {
        {"Podcasts", "podcasts sources rss feed", getContentIn, nullptr},
        {"YouTube", "youtube shorts videos captions language sources", getContentIn, nullptr},
        {"Instagram", "instagram reels stories posts sources", getContentIn, nullptr},
        {"Schedule", "schedule daily check time catch up sleep", getContentIn, nullptr},
        {"Transcription", "transcription whisper model concurrency parallel metal acceleration gpu apple silicon",
         transcribe, nullptr},
        {"Output & Library",
         "output library folder obsidian vault export root save srt default format markdown plain text subtitles",
         deliver, nullptr},
        {"Integrations",
         "integrations notion obsidian webhooks export api token database auto-push endpoint hmac secret events",
         deliver, nullptr},
        {"Automation", "automation auto-start queue daily summary", autopilot, nullptr},
        {"Automation status",
         "automation status last run next run skip reason daily check off outside processing window paused battery "
         "low power mode",
         autopilot, nullptr},
        {"Folder Watch", "folder watch drop transcribe", autopilot, nullptr},
        {"Mode & performance", "mode performance background power priority", autopilot, nullptr},
        {"Battery", "battery queue behaviour mode behaviour on battery unplug power finish pause", autopilot, nullptr},
        {"Background", "background run in background hide dock icon login item menu bar", autopilot, nullptr},
        {"Notifications", "notifications notify completion media types quiet hours system notification center",
         autopilot, nullptr},
        {"Command-line tool", "developer cli command line tool mcp model context protocol claude config path install",
         connect, "settings.developer"},
        {"Your data", "privacy data stored delete export reset retention what we store media retention", privacy,
         "settings.privacy"},
        {"Export / Import", "export import subscriptions opml backup", privacy, nullptr},
        {"Maintenance", "maintenance refetch metadata refresh origin artwork", privacy, nullptr},
        {"Danger zone", "danger reset delete wipe erase all data factory", privacy, nullptr},
        {"General", "startup open on launch default tab", app, nullptr},
        {"Language", "language app language deutsch german english system locale ui", app, nullptr},
        {"Keyboard shortcuts", "keyboard shortcuts quick navigation order command hints", app, nullptr},
    };
    std::vector<CommandPaletteSettingsEntry> index;
    for (const Row& row : rows) {
        index.push_back({shownTitle(row.title), row.keywords, row.intent,
                         row.anchor ? std::optional<std::string>(row.anchor) : std::nullopt});
    }
    return index;
}

}  // namespace quillary::ui
