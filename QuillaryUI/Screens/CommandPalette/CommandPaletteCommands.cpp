// The palette's sixteen commands and the action each id runs.
#include "QuillaryUI/Screens/CommandPalette/CommandPaletteSheet.hpp"

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/SidebarItem.hpp"
#include "QuillaryUI/UpdaterSettingsBridge.hpp"

namespace quillary::ui {
namespace {

struct NavigationCommand {
    const char* id;
    SidebarItem tab;
    const char* systemImage;
};

const NavigationCommand navigationCommands[] = {
    {"nav.shows", SidebarItem::shows, "mic"},
    {"nav.add", SidebarItem::add, "plus.circle"},
    {"nav.queue", SidebarItem::queue, "arrow.triangle.2.circlepath"},
    {"nav.notifications", SidebarItem::notifications, "gauge.medium"},
    {"nav.library", SidebarItem::library, "books.vertical"},
    {"nav.watchlist", SidebarItem::watchlist, "star"},
};

std::string shown(std::string_view english) { return L(english).toStdString(); }

CommandPaletteEntry actionEntry(const char* id, const char* title, const char* subtitle, const char* systemImage,
                                const char* group, const char* keywords = "") {
    return {id, shown(title), shown(subtitle), systemImage, shown(group), keywords};
}

}  // namespace

std::vector<CommandPaletteEntry> CommandPaletteSheet::actionCommandEntries() {
    return {
        actionEntry("action.addPodcast", "Add Podcast", "Subscribe to a new podcast feed", "plus.circle", "Add"),
        actionEntry("action.addYouTube", "Add YouTube Channel", "Subscribe to a new YouTube channel", "play.rectangle",
                    "Add"),
        actionEntry("action.addInstagram", "Add Instagram", "Subscribe to a new Instagram account", "camera", "Add"),
        actionEntry("action.importLocal", "Import Local File(s)", "Transcribe files from disk", "tray.and.arrow.down",
                    "Add"),
        actionEntry("action.oneOff", "One-off Transcription", "Transcribe a single link without subscribing",
                    "waveform", "Add"),
        actionEntry("action.refreshAll", "Refresh All Shows", "Poll every subscribed show for new episodes",
                    "arrow.clockwise", "Actions", "update refresh feeds poll new episodes sync check"),
        actionEntry("action.checkForUpdates", "Check for Updates", "See if a newer version of quillary is available",
                    "sparkles", "Actions", "update upgrade version app updates newer release"),
        actionEntry("action.toggleMode", "Toggle Background / Power Mode", "Switch the app's run mode", "bolt",
                    "Actions"),
        actionEntry("action.settings", "Settings", "Open app settings", "gearshape", "Open"),
        actionEntry("action.help", "Help", "Open the Help tab", "questionmark.circle", "Open"),
    };
}

CommandPaletteSheet::Action CommandPaletteSheet::defaultCheckForUpdates() {
    return [] { UpdaterSettingsBridge::shared().checkNow(); };
}

void CommandPaletteSheet::buildCommands(TextAction addSource, Action openOneOff, Action refreshAll,
                                        Action toggleMode, Action checkForUpdates) {
    const std::string navigateGroup = shown("Navigate");
    for (const NavigationCommand& command : navigationCommands) {
        const QString label = L(labelKey(command.tab));
        entries_.push_back({command.id, LText("Go to %@", {label}).toStdString(), navigateGroup, command.systemImage,
                            navigateGroup, ""});
        actions_[command.id] = [this, tab = std::string(id(command.tab))] { navigate_(tab); };
    }
    for (CommandPaletteEntry& entry : actionCommandEntries()) entries_.push_back(std::move(entry));
    actions_["action.addPodcast"] = [addSource] { addSource("podcast"); };
    actions_["action.addYouTube"] = [addSource] { addSource("youtube"); };
    actions_["action.addInstagram"] = [addSource] { addSource("instagram"); };
    actions_["action.importLocal"] = [this] { navigate_("Add"); };
    actions_["action.oneOff"] = std::move(openOneOff);
    actions_["action.refreshAll"] = std::move(refreshAll);
    actions_["action.checkForUpdates"] = std::move(checkForUpdates);
    actions_["action.toggleMode"] = std::move(toggleMode);
    actions_["action.settings"] = [this] { navigate_("Settings"); };
    actions_["action.help"] = [this] { navigate_("Help"); };
}

}  // namespace quillary::ui
