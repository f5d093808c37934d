#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QTest>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::ui::testing {

// A data folder of its own for each test, with the real files and a real
// state.sqlite, and the app-internal notifications it posted.
class LiveDataTest : public ::testing::Test {
protected:
    LiveDataTest() {
        Paths::setTestOverrideUserDataDir(dir.path());
        connection = QObject::connect(&AppNotificationCenter::shared(), &AppNotificationCenter::posted,
                                      [this](const QString& name, const QVariantMap& info) {
                                          notifications.push_back({name, info});
                                      });
        started = std::chrono::system_clock::now();
    }
    ~LiveDataTest() override {
        QObject::disconnect(connection);
        Paths::setTestOverrideUserDataDir(std::nullopt);
    }

    static Show show(const std::string& slug, const std::string& title, const std::string& source = "podcast") {
        Show made;
        made.slug = slug;
        made.title = title;
        made.rss = "https://feeds.example.invalid/" + slug;
        made.source = source;
        return made;
    }

    static Episode episode(const std::string& guid, const std::string& slug, const std::string& status,
                           const std::string& pubDate = "2024-01-01T00:00:00+00:00") {
        Episode made;
        made.guid = guid;
        made.showSlug = slug;
        made.title = "Title " + guid;
        made.pubDate = pubDate;
        made.mp3Url = "https://media.example.invalid/" + guid + ".mp3";
        made.statusText = status;
        return made;
    }

    void follow(const std::vector<Show>& shows) { Watchlist{shows}.saveAtomic(Paths::watchlistURL(), true); }

    StateStore& store() {
        if (!store_) store_.emplace(Paths::stateDatabaseURL(), true);
        return *store_;
    }
    void addEpisodes(const std::vector<Episode>& episodes) {
        for (const Episode& made : episodes) store().episodes().upsert(made);
    }

    // Lines logged since the test began under the component and message.
    std::vector<LogLine> logged(const std::string& component, const std::string& message) const {
        std::vector<LogLine> lines;
        for (const LogLine& line : LogStore::shared().snapshot()) {
            if (line.date >= started && line.component == component && line.message == message) lines.push_back(line);
        }
        return lines;
    }

    static std::string context(const LogLine& line, const std::string& key) {
        for (const auto& [name, value] : line.context) {
            if (name == key) return value;
        }
        return "(none)";
    }

    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

    std::vector<QVariantMap> banners() const {
        std::vector<QVariantMap> found;
        for (const auto& [name, info] : notifications) {
            if (name == showErrorNotification) found.push_back(info);
        }
        return found;
    }

    testsupport::TempDir dir;
    std::vector<std::pair<QString, QVariantMap>> notifications;

private:
    QMetaObject::Connection connection;
    std::chrono::system_clock::time_point started;
    std::optional<StateStore> store_;
};

}  // namespace quillary::ui::testing
