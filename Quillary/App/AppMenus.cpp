#include "Quillary/App/AppMenus.hpp"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/MenuCommand.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Navigation/SidebarItem.hpp"

namespace quillary::app {
namespace {

constexpr int quickNavLimit = 9;
constexpr const char* supportAddress = "mailto:support@quillary.app";

void post(const QString& name, const QVariantMap& info = {}) { ui::AppNotificationCenter::shared().post(name, info); }

QAction* item(QMenu* menu, const QString& title, const QKeySequence& shortcut, std::function<void()> action) {
    QAction* added = menu->addAction(title);
    if (!shortcut.isEmpty()) added->setShortcut(shortcut);
    QObject::connect(added, &QAction::triggered, menu, [action = std::move(action)] { action(); });
    return added;
}

}  // namespace

AppMenus::AppMenus(QMenuBar* bar, platform::userdefaults::UserDefaults& defaults, MenuStateSource menuState,
                   std::function<void()> quit, QObject* parent)
    : QObject(parent), defaults_(defaults), menuState_(std::move(menuState)) {
    buildFile(bar, std::move(quit));
    buildEdit(bar);
    buildGo(bar);
    buildQueue(bar);
    buildHelp(bar);
    updateEnabling();
}

void AppMenus::addSource(const QString& kind) { post("quillary.openAddSource", {{"kind", kind}, {"source", "menu"}}); }

void AppMenus::navigate(const QString& tab) { post("quillary.navigateToTab", {{"tab", tab}}); }

QAction* AppMenus::tracked(QMenu* menu, const QString& title, MenuCommand command, std::function<void()> action) {
    QAction* added = item(menu, title, {}, std::move(action));
    tracked_.emplace_back(added, command);
    return added;
}

QAction* AppMenus::action(MenuCommand command) const {
    for (const auto& [added, which] : tracked_) {
        if (which == command) return added;
    }
    return nullptr;
}

void AppMenus::updateEnabling() {
    const std::optional<ui::MenuState> state = menuState_();
    for (const auto& [added, command] : tracked_) added->setEnabled(isEnabled(command, state));
    if (checkForUpdates_) checkForUpdates_->setEnabled(canCheckForUpdates_());
}

void AppMenus::addCheckForUpdates(std::function<bool()> canCheck, std::function<void()> check) {
    canCheckForUpdates_ = std::move(canCheck);
    checkForUpdates_ = item(help_, ui::L("Check for Updates…"), {}, std::move(check));
    updateEnabling();
}

void AppMenus::buildFile(QMenuBar* bar, std::function<void()> quit) {
    QMenu* file = bar->addMenu(ui::L("File"));
    item(file, ui::L("Add Source"), QKeySequence("Ctrl+N"), [] { post("quillary.openAddSource", {{"source", "menu"}}); });
    QMenu* kinds = file->addMenu(ui::L("Add Source"));
    item(kinds, ui::L("Podcast…"), {}, [] { addSource("podcast"); });
    item(kinds, ui::L("YouTube Channel…"), QKeySequence("Ctrl+Shift+N"), [] { addSource("youtube"); });
    item(kinds, ui::L("Instagram Account…"), {}, [] { addSource("instagram"); });
    item(file, ui::L("Import Local File(s)…"), QKeySequence("Ctrl+O"), [] { navigate("Add"); });
    item(file, ui::L("One-off Transcription…"), QKeySequence("Ctrl+Shift+O"), [] { post("quillary.openOneOff"); });
    item(file, ui::L("Refresh All Shows"), QKeySequence("Ctrl+Shift+R"), [] { post("quillary.refreshAll"); });
    file->addSeparator();
    tracked(file, ui::L("Export Transcript(s)…"), MenuCommand::exportTranscripts, [] { post("quillary.library.export"); })
        ->setShortcut(QKeySequence("Ctrl+Shift+E"));
    tracked(file, ui::L("Show in File Manager"), MenuCommand::reveal, [] { post("quillary.library.reveal"); });
    file->addSeparator();
    item(file, ui::L("Quit Quillary"), QKeySequence("Ctrl+Q"), std::move(quit));
    connect(file, &QMenu::aboutToShow, this, &AppMenus::updateEnabling);
}

void AppMenus::buildEdit(QMenuBar* bar) {
    QMenu* edit = bar->addMenu(ui::L("Edit"));
    tracked(edit, ui::L("Find…"), MenuCommand::find, [] { post("quillary.find"); })->setShortcut(QKeySequence("Ctrl+F"));
    edit->addSeparator();
    item(edit, ui::L("Settings…"), QKeySequence("Ctrl+,"), [] { navigate("Settings"); });
    connect(edit, &QMenu::aboutToShow, this, &AppMenus::updateEnabling);
}

void AppMenus::buildGo(QMenuBar* bar) {
    go_ = bar->addMenu(ui::L("Go"));
    fillGoMenu();
    // The stored order may change in the settings; the menu follows it.
    connect(go_, &QMenu::aboutToShow, this, &AppMenus::fillGoMenu);
}

void AppMenus::fillGoMenu() {
    go_->clear();
    item(go_, ui::L("Command Palette…"), QKeySequence("Ctrl+K"), [] { post("quillary.openCommandPalette"); });
    go_->addSeparator();
    const std::vector<std::string> order = ui::quickNavOrder(defaults_.stringValue("quillary.quickNavOrder"));
    for (std::size_t index = 0; index < order.size() && index < quickNavLimit; ++index) {
        const QString tab = QString::fromStdString(order[index]);
        item(go_, ui::L(order[index]), QKeySequence(QString("Ctrl+%1").arg(index + 1)), [tab] { navigate(tab); });
    }
    go_->addSeparator();
    item(go_, ui::L("Toggle Background / Power Mode"), QKeySequence("Ctrl+Alt+M"), [] { post("quillary.toggleMode"); });
}

void AppMenus::buildQueue(QMenuBar* bar) {
    using ui::QueueMenuAction;
    const auto queue = [](QueueMenuAction action) { ui::postQueueCommand(action); };
    QMenu* menu = bar->addMenu(ui::L("Queue"));
    tracked(menu, ui::L("Start"), MenuCommand::start, [queue] { queue(QueueMenuAction::start); })
        ->setShortcut(QKeySequence("Ctrl+R"));
    tracked(menu, ui::L("Pause"), MenuCommand::pause, [queue] { queue(QueueMenuAction::pause); });
    tracked(menu, ui::L("Resume"), MenuCommand::resume, [queue] { queue(QueueMenuAction::resume); });
    tracked(menu, ui::L("Stop"), MenuCommand::stop, [queue] { queue(QueueMenuAction::stop); })
        ->setShortcut(QKeySequence("Ctrl+."));
    menu->addSeparator();
    tracked(menu, ui::L("Stop After Current Episode"), MenuCommand::stopAfterCurrent,
            [queue] { queue(QueueMenuAction::stopAfterCurrent); });
    menu->addSeparator();
    tracked(menu, ui::L("Transcribe Next (selected in Library)"), MenuCommand::transcribeNext,
            [] { post("quillary.library.playNext"); });
    tracked(menu, ui::L("Add to Up Next (selected in Library)"), MenuCommand::addToUpNext,
            [] { post("quillary.library.addToUpNext"); });
    connect(menu, &QMenu::aboutToShow, this, &AppMenus::updateEnabling);
}

void AppMenus::buildHelp(QMenuBar* bar) {
    QMenu* help = bar->addMenu(ui::L("Help"));
    help_ = help;
    connect(help, &QMenu::aboutToShow, this, &AppMenus::updateEnabling);
    item(help, ui::L("Quillary Help"), QKeySequence::HelpContents, [] { navigate("Help"); });
    item(help, ui::L("Contact Support"), {}, [] { QDesktopServices::openUrl(QUrl(supportAddress)); });
    help->addSeparator();
    item(help, ui::L("About Quillary"), {}, [] { post("QuillaryShowAboutSheet"); });
}

}  // namespace quillary::app
