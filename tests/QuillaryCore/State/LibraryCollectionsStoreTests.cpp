#include "QuillaryCore/State/LibraryCollectionsStore.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include "QuillaryCore/Foundation/Paths.hpp"
#include "tests/TestSupport/LogLines.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using testsupport::LogLines;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

using Kind = LibraryCollectionItem::Kind;

std::vector<LibraryCollection> sample() {
    return {LibraryCollection{"6F1C2D8E-0B1A-4C47-9E7B-1A2B3C4D5E6F",
                              "Long reads",
                              "2024-05-01T12:34:56Z",
                              {LibraryCollectionItem{Kind::show, "morning-briefing", "2024-05-01T12:35:00Z"},
                               LibraryCollectionItem{Kind::episode, "urn:guid:1:2", "2024-05-02T08:00:00Z"}}},
            LibraryCollection{"A0000000-0000-4000-8000-000000000000", "東京", "2024-06-01T00:00:00Z", {}}};
}

std::vector<std::string> backupsIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".bak") names.push_back(entry.path().filename());
    }
    return names;
}

}  // namespace

TEST(LibraryCollectionsStore, NoFileLoadsEmptyAndTheFirstSaveCreatesTheFolder) {
    TempDir dir;
    const auto url = dir / "data/nested/library_collections.json";
    EXPECT_TRUE(LibraryCollectionsStore::load(url).empty());
    EXPECT_FALSE(std::filesystem::exists(url));
    LibraryCollectionsStore::save({}, url);
    EXPECT_EQ(readFile(url), "{\n  \"collections\": []\n}");
    EXPECT_TRUE(LibraryCollectionsStore::load(url).empty());
}

TEST(LibraryCollectionsStore, ASaveIsPrettyPrintedWithSortedKeysAndLoadsBackEqual) {
    TempDir dir;
    const auto url = dir / "library_collections.json";
    LibraryCollectionsStore::save(sample(), url);
    EXPECT_EQ(readFile(url), R"({
  "collections": [
    {
      "createdAt": "2024-05-01T12:34:56Z",
      "id": "6F1C2D8E-0B1A-4C47-9E7B-1A2B3C4D5E6F",
      "items": [
        {
          "addedAt": "2024-05-01T12:35:00Z",
          "kind": "show",
          "ref": "morning-briefing"
        },
        {
          "addedAt": "2024-05-02T08:00:00Z",
          "kind": "episode",
          "ref": "urn:guid:1:2"
        }
      ],
      "name": "Long reads"
    },
    {
      "createdAt": "2024-06-01T00:00:00Z",
      "id": "A0000000-0000-4000-8000-000000000000",
      "items": [],
      "name": "東京"
    }
  ]
})");
    EXPECT_EQ(LibraryCollectionsStore::load(url), sample());
}

TEST(LibraryCollectionsStore, TheDataFolderFileIsTheDefault) {
    TempDir dir;
    Paths::setTestOverrideUserDataDir(dir.path());
    LibraryCollectionsStore::save(sample());
    EXPECT_EQ(LibraryCollectionsStore::load(dir / "library_collections.json"), sample());
    EXPECT_EQ(LibraryCollectionsStore::load(), sample());
    Paths::setTestOverrideUserDataDir(std::nullopt);
}

TEST(LibraryCollectionsStore, OneBadValueLosesTheWholeFileForTheLoad) {
    TempDir dir;
    const auto url = dir / "library_collections.json";
    const std::string good = R"({"createdAt":"t","id":"g","items":[],"name":"Good"})";
    const std::string cases[] = {
        R"({"collections":[)" + good + R"(,{"createdAt":"t","id":"x","name":"X","items":[{"addedAt":"t","kind":"playlist","ref":"p"}]}]})",
        R"({"collections":[)" + good + R"(,{"createdAt":"t","id":"x","name":"X"}]})",
        R"({"collections":[{"createdAt":1714566896,"id":"x","items":[],"name":"X"}]})",
        R"({"collections":{}})",
        R"({"folders":[]})",
        R"([])",
        "not json",
        "",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        writeFile(url, text);
        EXPECT_TRUE(LibraryCollectionsStore::load(url).empty());
        EXPECT_EQ(readFile(url), text);
    }
}

TEST(LibraryCollectionsStore, ExtraMembersAreIgnoredAndDroppedByTheNextSave) {
    TempDir dir;
    const auto url = dir / "library_collections.json";
    writeFile(url, R"({"version":3,"collections":[{"colour":"red","createdAt":"t","id":"x","name":"X",
        "items":[{"addedAt":"t","kind":"episode","ref":"g","note":"n"}]}]})");
    const auto loaded = LibraryCollectionsStore::load(url);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].items, (std::vector<LibraryCollectionItem>{{Kind::episode, "g", "t"}}));
    LibraryCollectionsStore::save(loaded, url);
    EXPECT_EQ(readFile(url).find("colour"), std::string::npos);
    EXPECT_EQ(readFile(url).find("version"), std::string::npos);
    EXPECT_TRUE(backupsIn(dir.path()).empty());
}

TEST(LibraryCollectionsStore, AnUnreadableFileIsCopiedAsideBeforeASaveReplacesIt) {
    TempDir dir;
    const auto url = dir / "library_collections.json";
    const std::string handEdited = R"({"collections":[{"createdAt":"t","id":"x","name":"X","items":[)"
                                   R"({"addedAt":"t","kind":"playlist","ref":"p"}]}]})";
    writeFile(url, handEdited);
    ASSERT_TRUE(LibraryCollectionsStore::load(url).empty());

    LogLines log;
    LibraryCollectionsStore::save(sample(), url);
    EXPECT_EQ(LibraryCollectionsStore::load(url), sample());
    const auto backups = backupsIn(dir.path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_TRUE(backups[0].starts_with("library_collections.unreadable-")) << backups[0];
    EXPECT_EQ(readFile(dir / backups[0]), handEdited);
    auto warnings = log.with("Library", "Library collections: replacing a file that could not be read — backed it up first");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(LogLines::value(warnings[0], "backup"), backups[0]);

    // The file now decodes, so later saves make no more copies.
    LibraryCollectionsStore::save({}, url);
    EXPECT_EQ(backupsIn(dir.path()).size(), 1u);
}

TEST(LibraryCollectionsStore, AFailedSaveLeavesThePreviousFile) {
    TempDir dir;
    writeFile(dir / "blocker", "a file where the folder should be");
    EXPECT_THROW(LibraryCollectionsStore::save(sample(), dir / "blocker/library_collections.json"), std::exception);

    const auto url = dir / "library_collections.json";
    LibraryCollectionsStore::save(sample(), url);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::access(dir.path().c_str(), W_OK) != 0) {
        EXPECT_THROW(LibraryCollectionsStore::save({}, url), std::exception);
        EXPECT_EQ(LibraryCollectionsStore::load(url), sample());
    }
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
}

TEST(LibraryCollectionItem, TheIdIsTheKindAndTheRefWhateverTheTime) {
    const LibraryCollectionItem first{Kind::show, "a", "2024-05-01T00:00:00Z"};
    const LibraryCollectionItem later{Kind::show, "a", "2024-06-01T00:00:00Z"};
    EXPECT_EQ(first.id(), "show:a");
    EXPECT_EQ(first.id(), later.id());
    EXPECT_NE(first, later);
    EXPECT_EQ((LibraryCollectionItem{Kind::episode, "urn:x:1", ""}.id()), "episode:urn:x:1");
    EXPECT_EQ(libraryCollectionItemKindFromRawValue("episode"), Kind::episode);
    EXPECT_EQ(libraryCollectionItemKindFromRawValue("Show"), std::nullopt);
}
