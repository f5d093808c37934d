#include "QuillaryUI/Background/MenuBarController.hpp"

#include <QDateTime>
#include <QIcon>
#include <QLocale>
#include <QPixmap>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"

namespace quillary::ui {
namespace {

constexpr const char* kComponent = "AppShell";

QIcon waveformIcon() {
    QIcon icon;
    for (double side : {16.0, 22.0, 32.0}) {
        icon.addPixmap(QPixmap::fromImage(SymbolImage::render("waveform", side, Qt::black, 2)));
    }
    return icon;
}

// An internet date-time names its zone: "Z" or an offset after the time.
bool hasZone(const QString& text) {
    const qsizetype time = text.indexOf('T');
    if (time < 0) return false;
    return text.endsWith('Z') || text.indexOf('+', time) > 0 || text.indexOf('-', time) > 0;
}

}  // namespace

MenuBarController::~MenuBarController() = default;

void MenuBarController::install() {
    item_ = std::make_unique<QSystemTrayIcon>(waveformIcon());
    item_->setToolTip("Quillary");
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        item_->show();
    } else {
        Log::warn(kComponent, "MenuBar: this desktop has no system tray — background mode runs without a tray icon");
    }
    refresh(AutomationStatus{});
}

void MenuBarController::refresh(const AutomationStatus& status) {
    if (!item_) return;
    auto menu = std::make_unique<QMenu>();
    QAction* line = menu->addAction(statusLine(status));
    line->setEnabled(false);
    menu->addSeparator();
    connect(menu->addAction("Open Quillary"), &QAction::triggered, this, [this] { onOpenWindow(); });
    connect(menu->addAction("Pause / Resume queue"), &QAction::triggered, this, [this] { onPauseResume(); });
    connect(menu->addAction("Start queue"), &QAction::triggered, this, [this] { onStart(); });
    connect(menu->addAction("Stop queue"), &QAction::triggered, this, [this] { onStop(); });
    menu->addSeparator();
    QAction* quit = menu->addAction("Quit Quillary");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, [this] { onQuit(); });
    item_->setContextMenu(menu.get());
    menu_ = std::move(menu);
}

void MenuBarController::remove() {
    if (item_) item_->hide();
    item_.reset();
    menu_.reset();
}

QString MenuBarController::statusLine(const AutomationStatus& status) {
    if (!status.lastRunAt || status.lastRunAt->empty()) return "No runs yet";
    QString line = "Last run " + shortTime(QString::fromStdString(*status.lastRunAt)) + " · " +
                   QString::number(status.done) + " done";
    if (status.nextRunAt) line += " · Next " + shortTime(QString::fromStdString(*status.nextRunAt));
    return line;
}

QString MenuBarController::shortTime(const QString& stored) {
    const QDateTime moment = QDateTime::fromString(stored, Qt::ISODate);
    if (!moment.isValid() || !hasZone(stored)) return stored;
    return QLocale().toString(moment.toLocalTime().time(), QLocale::ShortFormat);
}

}  // namespace quillary::ui
