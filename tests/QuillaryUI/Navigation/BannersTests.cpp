#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

#include "Platform/XDG/XDGPaths.hpp"
#include "QuillaryUI/Navigation/ChromeExtensionHintBar.hpp"
#include "QuillaryUI/Navigation/ErrorBanner.hpp"
#include "QuillaryUI/Navigation/InstagramSetupReason.hpp"
#include "QuillaryUI/Navigation/MissingToolsBanner.hpp"
#include "QuillaryUI/Navigation/PlaceholderScreen.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"

using namespace quillary;
using namespace quillary::ui;

namespace {

// The notifications posted while it lives, and a workspace that records.
struct Recorder {
    std::vector<std::pair<QString, QVariantMap>> posted;
    std::vector<std::string> opened;
    std::optional<std::filesystem::path> trash;
    Workspace workspace{[this](const QUrl& url) { opened.push_back("url " + url.toString().toStdString()); return true; },
                        [this](const std::filesystem::path& folder) { opened.push_back("folder " + folder.string()); },
                        [this] { return trash; }};
    QMetaObject::Connection connection = QObject::connect(
        &AppNotificationCenter::shared(), &AppNotificationCenter::posted,
        [this](const QString& name, const QVariantMap& info, const QVariant&) { posted.emplace_back(name, info); });
    ~Recorder() { QObject::disconnect(connection); }

    std::vector<QString> names() const {
        std::vector<QString> out;
        for (const auto& [name, info] : posted) out.push_back(name);
        return out;
    }
};

ErrorBannerContent content(std::optional<ErrorBannerAction> first, std::optional<ErrorBannerAction> second,
                           ErrorBannerContent::Style style = ErrorBannerContent::Style::error) {
    return {"Something failed", "Try again later.", first, second, style};
}

}  // namespace

TEST(ErrorBannerTest, ShowsOneButtonPerActionPresent) {
    struct Case {
        std::optional<ErrorBannerAction> first, second;
        std::vector<QString> labels;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, {}},
        {std::nullopt, ErrorBannerAction::openTrash, {"Open Trash"}},
        {ErrorBannerAction::viewLogs, ErrorBannerAction::connectInstagramAccount, {"View Logs", "Connect Account"}},
    };
    for (const Case& c : cases) {
        ErrorBanner banner(content(c.first, c.second), {}, {});
        std::vector<QString> labels;
        for (QAbstractButton* button : banner.actionButtons()) labels.push_back(button->text());
        EXPECT_EQ(labels, c.labels);
    }
    EXPECT_EQ(ErrorBanner(content({}, {}, ErrorBannerContent::Style::success), {}, {}).iconSymbol(),
              "checkmark.circle.fill");
    EXPECT_EQ(ErrorBanner(content({}, {}), {}, {}).iconSymbol(), "exclamationmark.triangle.fill");
}

TEST(ErrorBannerTest, AnActionLogsThenClosesTheBannerThenRuns) {
    std::vector<std::string> steps;
    const std::size_t before = ui::testing::loggedLines("AppShell").size();
    ErrorBanner banner(content(ErrorBannerAction::manageStorage, std::nullopt),
                       [&] { steps.push_back("dismiss, logged " + std::to_string(ui::testing::loggedLines("AppShell").size() - before)); },
                       [&](ErrorBannerAction action) { steps.push_back("action " + std::string(rawValue(action))); });
    banner.show();
    QTest::mouseClick(banner.actionButtons().at(0), Qt::LeftButton);
    EXPECT_EQ(steps, (std::vector<std::string>{"dismiss, logged 1", "action manageStorage"}));
    EXPECT_EQ(ui::testing::loggedLines("AppShell").back(), "ErrorBanner: action tapped action=manageStorage");
    steps.clear();
    QTest::mouseClick(banner.closeButton(), Qt::LeftButton);
    EXPECT_EQ(steps, (std::vector<std::string>{"dismiss, logged 1"}));
}

TEST(ErrorBannerActionTest, RawValuesRoundTripAndLabelsAreNoRawValues) {
    for (ErrorBannerAction action : {ErrorBannerAction::viewLogs, ErrorBannerAction::manageStorage,
                                     ErrorBannerAction::openTrash, ErrorBannerAction::connectInstagramAccount}) {
        EXPECT_EQ(errorBannerActionFromRawValue(rawValue(action)), action);
    }
    EXPECT_FALSE(errorBannerActionFromRawValue("View Logs"));
}

TEST(ErrorBannerActionTest, TrashFallsBackToTheHomeFoldersTrash) {
    Recorder recorder;
    perform(ErrorBannerAction::openTrash, recorder.workspace);
    const std::string fallback = (platform::xdg::homeDir() / ".Trash").string();
    EXPECT_EQ(recorder.opened, std::vector<std::string>{"folder " + fallback});
    EXPECT_EQ(ui::testing::loggedLines("AppShell").back(), "ErrorBanner: opening Trash in the file manager path=" + fallback);
    recorder.opened.clear();
    recorder.trash = "/somewhere/Trash/files";
    perform(ErrorBannerAction::openTrash, recorder.workspace);
    EXPECT_EQ(recorder.opened, std::vector<std::string>{"folder /somewhere/Trash/files"});
}

TEST(ErrorBannerActionTest, RoutesPostTheTabFirstAndTheRequestOnTheNextTurn) {
    {
        Recorder recorder;
        perform(ErrorBannerAction::viewLogs, recorder.workspace);
        EXPECT_EQ(recorder.names(), std::vector<QString>{"quillary.navigateToTab"});
        EXPECT_EQ(recorder.posted[0].second, (QVariantMap{{"tab", "Help"}}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.posted.size() == 2; }));
        EXPECT_EQ(recorder.posted[1].first, "quillary.showDiagnosticLogs");
    }
    {
        Recorder recorder;
        openLowDiskSettings();
        EXPECT_EQ(recorder.posted.at(0).second, (QVariantMap{{"tab", "Settings"}}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.posted.size() == 2; }));
        EXPECT_EQ(recorder.posted[1].first, "quillary.openSettingsSection");
        EXPECT_EQ(recorder.posted[1].second, (QVariantMap{{"intent", "privacy"}, {"anchor", "settings.privacy"}}));
    }
    {
        Recorder recorder;
        perform(ErrorBannerAction::connectInstagramAccount, recorder.workspace);
        ASSERT_EQ(recorder.names(), std::vector<QString>{"quillary.openInstagramSetupWizard"});
        EXPECT_EQ(recorder.posted[0].second.value("reason").value<InstagramSetupReason>(),
                  InstagramSetupReason::noAccount());
        EXPECT_TRUE(recorder.opened.empty());
    }
}

TEST(ChromeBarsTest, MissingToolsAreNamedInOrder) {
    EXPECT_EQ(MissingToolsBanner::bannerText({ManagedTool::ytDlp, ManagedTool::ffmpeg}),
              "Missing tools: yt-dlp, ffmpeg — reopen Setup (Settings) to install them");
}

TEST(ChromeBarsTest, HintBarLinksToTheExtensionPageAndCloses) {
    Recorder recorder;
    int dismissed = 0;
    ChromeExtensionHintBar bar([&] { ++dismissed; }, recorder.workspace);
    bar.show();
    ASSERT_NE(bar.learnMoreLink(), nullptr);
    QTest::mouseClick(bar.learnMoreLink(), Qt::LeftButton);
    EXPECT_EQ(recorder.opened,
              std::vector<std::string>{"url https://quillary.app/youtube-transcription#chrome-extension"});
    EXPECT_EQ(bar.closeButton()->toolTip(), "Dismiss");
    QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);
}

TEST(ChromeBarsTest, PlaceholderNamesTheTab) {
    PlaceholderScreen help(SidebarItem::help);
    EXPECT_EQ(help.accessibleName(), "Help");
    EXPECT_EQ(PlaceholderScreen::message(), "Built in a later work package");
}
