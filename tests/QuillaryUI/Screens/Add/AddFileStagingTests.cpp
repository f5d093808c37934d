#include "QuillaryUI/Screens/Add/AddFileStaging.hpp"

#include <stdexcept>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Notifications/AppNotificationNames.hpp"

namespace quillary::ui {
namespace {

using Paths = std::vector<std::filesystem::path>;

const Paths threeFiles{"/recordings/talk.mp3", "/recordings/film.mp4", "/recordings/notes.txt"};

TEST(AddFileStagingTest, AudioAndVideoArriveTickedAndAnUnsupportedFileIsKeptUnticked) {
    AddFileStaging staging([](const Paths&) { return std::vector<IngestResult>{}; });
    QSignalSpy changed(&staging, &AddFileStaging::changed);
    staging.stage(threeFiles);
    ASSERT_EQ(staging.staged().size(), 3u);
    EXPECT_EQ(staging.readyCount(), 2);
    EXPECT_EQ(staging.selectedReadyCount(), 2);
    EXPECT_FALSE(staging.selectedIDs().contains(staging.staged()[2].id()));
    EXPECT_EQ(changed.count(), 1);

    staging.stage({"/recordings/talk.mp3"});
    EXPECT_EQ(staging.staged().size(), 3u);
    EXPECT_EQ(changed.count(), 1);
}

TEST(AddFileStagingTest, ToggleFlipsAMediaFileAndLeavesAnUnsupportedOne) {
    AddFileStaging staging([](const Paths&) { return std::vector<IngestResult>{}; });
    staging.stage(threeFiles);
    const std::vector<IngestCandidate> staged = staging.staged();
    staging.toggle(staged[0]);
    EXPECT_EQ(staging.selectedReadyCount(), 1);
    staging.toggle(staged[2]);
    EXPECT_EQ(staging.selectedReadyCount(), 1);
    staging.toggle(staged[0]);
    EXPECT_EQ(staging.selectedReadyCount(), 2);
    staging.clear();
    EXPECT_TRUE(staging.staged().empty());
    EXPECT_TRUE(staging.selectedIDs().empty());
}

TEST(AddFileStagingTest, TranscribeImportsTheTickedFilesAndAsksForTheQueue) {
    Paths imported;
    AddFileStaging staging([&](const Paths& urls) {
        imported = urls;
        return std::vector<IngestResult>{{"file:///recordings/film.mp4", "local:film", "local-files", true}};
    });
    staging.stage(threeFiles);
    staging.toggle(staging.staged()[0]);
    QVariantMap asked;
    auto connection = QObject::connect(&AppNotificationCenter::shared(), &AppNotificationCenter::posted,
                                       [&](const QString& name, const QVariantMap& info) {
                                           if (name == enqueueAndShowQueueNotification) asked = info;
                                       });
    staging.transcribe(nullptr);
    EXPECT_TRUE(staging.isImporting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !staging.isImporting(); }, 20000));
    QObject::disconnect(connection);
    EXPECT_EQ(imported, Paths{"/recordings/film.mp4"});
    EXPECT_EQ(asked["guids"].toStringList(), QStringList{"local:film"});
    EXPECT_TRUE(staging.staged().empty());
    EXPECT_EQ(staging.error(), std::nullopt);
}

TEST(AddFileStagingTest, AFailedImportKeepsTheFilesAndShowsWhy) {
    AddFileStaging staging([](const Paths&) -> std::vector<IngestResult> { throw std::runtime_error("disk full"); });
    staging.stage(threeFiles);
    staging.transcribe(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !staging.isImporting(); }, 20000));
    EXPECT_EQ(staging.error(), QString("disk full"));
    EXPECT_EQ(staging.staged().size(), 3u);
    EXPECT_EQ(staging.selectedReadyCount(), 2);
}

TEST(AddFileStagingTest, NothingTickedImportsNothing) {
    int imports = 0;
    AddFileStaging staging([&](const Paths&) {
        ++imports;
        return std::vector<IngestResult>{};
    });
    staging.stage({"/recordings/notes.txt"});
    staging.transcribe(nullptr);
    EXPECT_FALSE(staging.isImporting());
    EXPECT_EQ(imports, 0);
}

TEST(AddFileStagingTest, TheMetaLineAndThePanelsFiltersNameTheKinds) {
    EXPECT_EQ(candidateMeta(IngestCandidateClassifier::classify("/a/talk.MP3")), "Audio");
    EXPECT_EQ(candidateMeta(IngestCandidateClassifier::classify("/a/film.mkv")), "Video \u00b7 audio will be extracted");
    EXPECT_EQ(candidateMeta(IngestCandidateClassifier::classify("/a/notes.txt")), "Unsupported");
    const QStringList filters = AddFileStaging::mediaNameFilters();
    ASSERT_EQ(filters.size(), 3);
    EXPECT_TRUE(filters[0].startsWith("Audio (")) << filters[0].toStdString();
    EXPECT_TRUE(filters[0].contains("*.mp3")) << filters[0].toStdString();
    EXPECT_TRUE(filters[1].contains("*.mp4")) << filters[1].toStdString();
    EXPECT_EQ(filters[2], "All files (*)");
}

}  // namespace
}  // namespace quillary::ui
