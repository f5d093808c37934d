#include "QuillaryCore/State/SettingsStore.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/Files/FileError.hpp"
#include "Platform/YAML/DecodingError.hpp"
#include "Platform/YAML/YAMLError.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

std::vector<std::filesystem::path> backupsIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".bak") found.push_back(entry.path());
    }
    return found;
}

}  // namespace

TEST(SettingsStore, AMissingFileGivesTheDefaultsAndIsWrittenOnlyWhenAsked) {
    TempDir dir;
    auto url = dir / "data/settings.yaml";
    EXPECT_EQ(SettingsStore::load(url, false), Settings{});
    EXPECT_FALSE(std::filesystem::exists(url));
    EXPECT_EQ(SettingsStore::load(url, true), Settings{});
    EXPECT_EQ(readFile(url), SettingsStore::yamlString(Settings{}));

    writeFile(dir / "blocker", "a file where the folder should be");
    EXPECT_EQ(SettingsStore::load(dir / "blocker/settings.yaml", true), Settings{});
}

TEST(SettingsStore, LoadInfersACompletedSetupWithoutRewritingTheFile) {
    TempDir dir;
    auto url = dir / "settings.yaml";
    const std::string text = "setup_completed: false\noutput_root: /srv/transcripts\n";
    writeFile(url, text);
    EXPECT_TRUE(SettingsStore::load(url, false).setupCompleted);
    EXPECT_FALSE(SettingsStore::decode(text).setupCompleted);
    EXPECT_EQ(readFile(url), text);

    writeFile(url, "setup_completed: false\noutput_root: ~/Documents/transcripts - quillary\n");
    EXPECT_FALSE(SettingsStore::load(url, false).setupCompleted);
}

TEST(SettingsStore, AFileThatCannotBeReadFailsTheLoadAndStaysAsItWas) {
    TempDir dir;
    auto url = dir / "settings.yaml";
    struct Case {
        std::string content;
        bool yamlError;
    };
    const Case cases[] = {
        {"", false},
        {"- a list\n", false},
        {"output_root: \xFF\xFE\n", true},
        {"output_root: [unclosed\n", true},
    };
    for (const Case& c : cases) {
        writeFile(url, c.content);
        if (c.yamlError) {
            EXPECT_THROW(SettingsStore::load(url, true), platform::yaml::YAMLError);
        } else {
            EXPECT_THROW(SettingsStore::load(url, true), platform::yaml::DecodingError);
        }
        EXPECT_EQ(readFile(url), c.content);
    }
    std::filesystem::permissions(url, std::filesystem::perms::none);
    if (::access(url.c_str(), R_OK) != 0) {
        EXPECT_THROW(SettingsStore::load(url, true), platform::files::FileError);
    }
}

TEST(SettingsStore, SaveReplacesTheFileAndLogsEngineAndSize) {
    TempDir dir;
    auto url = dir / "nested/folder/settings.yaml";
    Settings settings{.transcriptionEngine = "parakeet"};
    SettingsStore::save(settings, url);
    std::string text = readFile(url);
    EXPECT_EQ(text, SettingsStore::yamlString(settings));
    EXPECT_EQ(SettingsStore::load(url, false).transcriptionEngine, "parakeet");

    LogLine last = LogStore::shared().snapshot().back();
    EXPECT_EQ(last.component, "Settings");
    EXPECT_EQ(last.message, "Settings saved");
    EXPECT_EQ(last.context, (LogContext{{"engine", "parakeet"}, {"bytes", std::to_string(text.size())}}));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(url.parent_path()), {}), 1);
}

TEST(SettingsStore, AMalformedKeywordWatchSurvivesASave) {
    TempDir dir;
    auto url = dir / "settings.yaml";
    writeFile(url, "keyword_watch:\n- {id: a, term: budget}\nsave_txt: true\n");
    Settings settings = SettingsStore::load(url, false);
    EXPECT_TRUE(settings.keywordWatch.empty());
    settings.saveHtml = true;
    SettingsStore::save(settings, url);

    Settings reloaded = SettingsStore::load(url, false);
    EXPECT_TRUE(reloaded.saveHtml);
    ASSERT_TRUE(reloaded.unreadableKeywordWatch.node);
    EXPECT_NE(readFile(url).find("term: budget"), std::string::npos);
    EXPECT_TRUE(backupsIn(dir.path()).empty());

    // Once the user makes a new term the list is written, and the unreadable
    // one is kept in a backup beside the file.
    reloaded.keywordWatch = {WatchTerm{"n", "new", false, true, false, ""}};
    SettingsStore::save(reloaded, url);
    EXPECT_EQ(SettingsStore::load(url, false).keywordWatch, reloaded.keywordWatch);
    auto backups = backupsIn(dir.path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].filename().string().rfind("settings.unreadable-", 0), 0u);
    EXPECT_NE(readFile(backups[0]).find("term: budget"), std::string::npos);

    SettingsStore::save(reloaded, url);  // the file no longer holds it: no second backup
    EXPECT_EQ(backupsIn(dir.path()).size(), 1u);
}

TEST(SettingsStore, AFileThatStartsWithAByteOrderMarkLoads) {
    TempDir dir;
    auto url = dir / "settings.yaml";
    writeFile(url, "\xEF\xBB\xBF" "transcription_engine: parakeet\nsave_txt: true\n");
    Settings settings = SettingsStore::load(url, false);
    EXPECT_EQ(settings.transcriptionEngine, "parakeet");
    EXPECT_TRUE(settings.saveTxt);
}

TEST(SettingsStore, AFileThatDoesNotDecodeIsBackedUpBeforeTheFirstSaveReplacesIt) {
    const std::string contents[] = {
        "output_root: [unclosed\n",        // not YAML
        "output_root: \xFF\xFE\n",         // not UTF-8
        "- a list\n",                      // not a mapping
        "save_txt: [not, a, flag]\n",      // a value of the wrong type
    };
    for (const std::string& content : contents) {
        TempDir dir;
        auto url = dir / "settings.yaml";
        writeFile(url, content);
        SettingsStore::save(Settings{}, url);
        EXPECT_EQ(readFile(url), SettingsStore::yamlString(Settings{})) << content;
        auto backups = backupsIn(dir.path());
        ASSERT_EQ(backups.size(), 1u) << content;
        EXPECT_EQ(backups[0].filename().string().rfind("settings.unreadable-", 0), 0u);
        EXPECT_EQ(readFile(backups[0]), content);

        SettingsStore::save(Settings{}, url);  // the file decodes now: no second backup
        EXPECT_EQ(backupsIn(dir.path()).size(), 1u) << content;
    }
}
