#include "QuillaryUI/Navigation/AppShellAddSourceSheets.hpp"

#include <QPointer>

#include "Platform/Unicode/CaseMapping.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Instagram/AccountPool.hpp"
#include "QuillaryCore/Instagram/InstagramURL.hpp"
#include "QuillaryUI/Navigation/InstagramSetupReason.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Notifications/AppNotificationPayload.hpp"
#include "QuillaryUI/Support/BackgroundTasks.hpp"

namespace quillary::ui {
namespace {

namespace Payload = AppNotificationPayload;

bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

}  // namespace

AppShellAddSourceSheets::AppShellAddSourceSheets(AppNotificationCenter& center, AccountCheck accountCheck,
                                                 QObject* parent)
    : QObject(parent), center_(center), accountCheck_(std::move(accountCheck)) {
    if (!accountCheck_) {
        tasks_ = std::make_unique<BackgroundTasks>();
        accountCheck_ = [this](std::function<void(bool)> answer) {
            tasks_->run(
                this, [] { return hasAnyInstagramAccount(Paths::stateDatabaseURL()); },
                [answer = std::move(answer)](bool hasAccount) { answer(hasAccount); });
        };
    }
    connect(&center_, &AppNotificationCenter::posted, this,
            [this](const QString& name, const QVariantMap& userInfo, const QVariant& object) {
                handle(name, userInfo, object);
            });
}

AppShellAddSourceSheets::~AppShellAddSourceSheets() = default;

const std::vector<const char*>& AppShellAddSourceSheets::names() {
    static const std::vector<const char*> all{addRouteNotification, openAddSourceNotification,
                                              openOneOffNotification};
    return all;
}

bool AppShellAddSourceSheets::handle(const QString& name, const QVariantMap& userInfo, const QVariant&) {
    const std::string key = name.toStdString();
    if (key == addRouteNotification) {
        const std::optional<AddRoute> route = Payload::value<AddRoute>(userInfo, "route");
        if (!route) return true;
        Log::info("AddRouter", "AddRouter: route from the Add tab", {{"route", std::string(caseName(route->kind))}});
        handleRoute(*route);
        return true;
    }
    if (key == openAddSourceNotification) {
        openAddSource(userInfo);
    } else if (key == openOneOffNotification) {
        flow_.addSheetOpenedFromRouter = false;
        flow_.oneOffPrefill.reset();
        flow_.showOneOff = true;
    } else {
        return false;
    }
    emit changed();
    return true;
}

bool AppShellAddSourceSheets::anyAddOverlayPresented() const {
    return flow_.showAddRouter || flow_.showAddPodcast || flow_.showAddYouTube || flow_.showAddInstagram ||
           flow_.showOneOff || flow_.showBulkImport;
}

bool AppShellAddSourceSheets::contentTakesInput(bool higherOverlayPresented, bool anyAddOverlayPresented) {
    return !higherOverlayPresented && !anyAddOverlayPresented;
}

void AppShellAddSourceSheets::handleRoute(const AddRoute& route) {
    AppNotificationCenter::nextTurn(this, [this, route] {
        routeNow(route);
        emit changed();
    });
}

void AppShellAddSourceSheets::routeNow(const AddRoute& route) {
    using Kind = AddRoute::Kind;
    switch (route.kind) {
    case Kind::podcast:
        flow_.addSheetOpenedFromRouter = true;
        flow_.podcastPrefill = route.prefill;
        flow_.showAddPodcast = true;
        return;
    case Kind::instagram: openInstagramAdd(route.prefill, true); return;
    case Kind::oneOff:
        flow_.addSheetOpenedFromRouter = true;
        flow_.oneOffPrefill = route.prefill;
        flow_.showOneOff = true;
        return;
    case Kind::youtube:
        flow_.addSheetOpenedFromRouter = true;
        flow_.showAddYouTube = true;
        return;
    case Kind::opml:
    case Kind::genericSubscribe:
        flow_.addSheetOpenedFromRouter = true;
        flow_.bulkFocusGeneric = route.kind == Kind::genericSubscribe;
        flow_.showBulkImport = true;
        return;
    case Kind::localImport:
        flow_.addSheetOpenedFromRouter = false;
        navigateTo("Add");
        return;
    case Kind::csvList:
        flow_.addSheetOpenedFromRouter = false;
        navigateTo("Add");
        // The Add screen exists only once the tab switch has been drawn.
        center_.postNextTurn(addOpenCSVPickerNotification);
        return;
    case Kind::folderWatch:
        flow_.addSheetOpenedFromRouter = false;
        navigateTo("Settings");
        return;
    }
}

void AppShellAddSourceSheets::openAddSource(const QVariantMap& userInfo) {
    const std::optional<std::string> source = Payload::text(userInfo, "source");
    if (const std::optional<std::string> search = Payload::text(userInfo, "prefillSearch"); search && !isBlank(*search)) {
        flow_.addSheetOpenedFromRouter = false;
        flow_.podcastPrefill = *search;
        flow_.showAddPodcast = true;
        return;
    }
    const std::optional<std::string> kind = Payload::text(userInfo, "kind");
    if (kind == "youtube") {
        flow_.addSheetOpenedFromRouter = false;
        flow_.showAddYouTube = true;
        return;
    }
    if (kind == "instagram") {
        openInstagramAdd(std::nullopt, false);
        return;
    }
    if (kind == "podcast") {
        flow_.addSheetOpenedFromRouter = false;
        flow_.showAddPodcast = true;
        return;
    }
    if (kind && !kind->empty()) {
        flow_.routerInitialIntent.reset();
        flow_.routerOpenSource = source;
        flow_.showAddRouter = true;
        return;
    }
    Log::info("AddRouter", "AddRouter: navigate to Add tab", {{"source", source.value_or("unspecified")}});
    navigateTo("Add");
}

void AppShellAddSourceSheets::openInstagramAdd(const std::optional<std::string>& prefill, bool openedFromRouter) {
    accountCheck_([self = QPointer(this), prefill, openedFromRouter](bool hasAccount) {
        if (!self) return;
        if (hasAccount) {
            self->flow_.addSheetOpenedFromRouter = openedFromRouter;
            // The card starts from the handle asked for rather than dropping it.
            self->flow_.instagramPrefill = bareHandle(prefill);
            self->flow_.showAddInstagram = true;
            Log::info("AddRouter", "AddInstagram: routing fork", {{"target", "readySheet"}, {"accountConfigured", "true"}});
            emit self->changed();
            return;
        }
        const std::optional<std::string> handle = bareHandle(prefill);
        Log::info("AddRouter", "AddInstagram: routing fork",
                  {{"target", "wizard"}, {"accountConfigured", "false"}, {"pendingHandle", handle ? "yes" : "no"}});
        self->center_.post(openInstagramSetupWizardNotification,
                           {{"reason", Payload::carry(InstagramSetupReason::noAccount(handle))}});
    });
}

std::function<void()> AppShellAddSourceSheets::backToRouter() {
    if (!flow_.addSheetOpenedFromRouter) return {};
    return [self = QPointer(this)] {
        if (self) self->goBackToRouter();
    };
}

void AppShellAddSourceSheets::goBackToRouter() {
    flow_.showAddPodcast = false;
    flow_.showAddYouTube = false;
    flow_.showAddInstagram = false;
    flow_.showOneOff = false;
    flow_.showBulkImport = false;
    flow_.addSheetOpenedFromRouter = false;
    flow_.podcastPrefill.reset();
    flow_.oneOffPrefill.reset();
    flow_.routerInitialIntent.reset();
    flow_.showAddRouter = true;
    emit changed();
}

void AppShellAddSourceSheets::navigateTo(const char* tab) {
    center_.post(navigateToTabNotification, {{"tab", QString(tab)}});
}

bool AppShellAddSourceSheets::hasAnyInstagramAccount(const std::filesystem::path& databaseURL) {
    try {
        StateStore store(databaseURL, true);
        return AccountPool::hasAnyAccounts(store);
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<std::string> AppShellAddSourceSheets::bareHandle(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    try {
        const InstagramURL link = InstagramURL::parse(*text);
        if (link.kind != InstagramURL::Kind::profile) return std::nullopt;
        std::string handle = link.value.starts_with('@') ? link.value.substr(1) : link.value;
        handle = platform::unicode::lowercased(handle);
        if (handle.empty()) return std::nullopt;
        return handle;
    } catch (const InstagramURLError&) {
        return std::nullopt;
    }
}

}  // namespace quillary::ui
