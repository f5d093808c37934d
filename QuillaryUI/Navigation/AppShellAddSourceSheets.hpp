#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QVariant>
#include <QVariantMap>

#include "QuillaryUI/Navigation/AddRoute.hpp"

namespace quillary::ui {

class AppNotificationCenter;
class BackgroundTasks;

// The add flow of the main window: which add card is up and what it starts
// with. It answers the requests to add a source, routes a way chosen on the
// Add tab or in the router, and forks Instagram requests between the add
// card and the setup wizard. No widgets; the cards read this state. Main
// thread.
class AppShellAddSourceSheets : public QObject {
    Q_OBJECT
public:
    // The method steps the router can open on.
    enum class RouterIntent { subscribe, bulk, local, transcribeOnce };

    struct Flow {
        bool showAddPodcast = false;
        bool showAddYouTube = false;
        bool showAddInstagram = false;
        bool showOneOff = false;
        bool showAddRouter = false;
        std::optional<RouterIntent> routerInitialIntent;
        std::optional<std::string> routerOpenSource;
        std::optional<std::string> lastAddedValue;
        std::optional<std::string> podcastPrefill;
        std::optional<std::string> oneOffPrefill;
        // Kept for the Instagram card: the handle asked for.
        std::optional<std::string> instagramPrefill;
        bool showBulkImport = false;
        bool bulkFocusGeneric = false;
        bool addSheetOpenedFromRouter = false;
    };

    // Answers, on the main thread, whether the library holds an Instagram
    // account. The question reads the library database, so it never runs
    // on the interface thread.
    using AccountCheck = std::function<void(std::function<void(bool hasAccount)>)>;

    // `accountCheck` defaults to asking the library database on a worker.
    AppShellAddSourceSheets(AppNotificationCenter& center, AccountCheck accountCheck = {}, QObject* parent = nullptr);
    ~AppShellAddSourceSheets() override;

    static const std::vector<const char*>& names();
    bool handle(const QString& name, const QVariantMap& userInfo, const QVariant& object);

    const Flow& flow() const { return flow_; }
    Flow& flow() { return flow_; }
    bool anyAddOverlayPresented() const;
    // The window beneath the cards takes input only while none is up.
    static bool contentTakesInput(bool higherOverlayPresented, bool anyAddOverlayPresented);

    // The effect follows on the main loop's next turn, once the router that
    // chose the route has closed itself.
    void handleRoute(const AddRoute& route);
    void openInstagramAdd(const std::optional<std::string>& prefill, bool openedFromRouter);
    // Present only while the card shown was opened by a route.
    std::function<void()> backToRouter();

    // Blocks: opens the library database. A database that cannot be opened
    // counts as holding no account.
    static bool hasAnyInstagramAccount(const std::filesystem::path& databaseURL);
    // The bare, lower-case handle a profile link or handle names; none for
    // anything else.
    static std::optional<std::string> bareHandle(const std::optional<std::string>& text);

signals:
    void changed();

private:
    void routeNow(const AddRoute& route);
    void openAddSource(const QVariantMap& userInfo);
    void goBackToRouter();
    void navigateTo(const char* tab);

    AppNotificationCenter& center_;
    AccountCheck accountCheck_;
    std::unique_ptr<BackgroundTasks> tasks_;
    Flow flow_;
};

}  // namespace quillary::ui

Q_DECLARE_METATYPE(quillary::ui::AppShellAddSourceSheets::RouterIntent)
