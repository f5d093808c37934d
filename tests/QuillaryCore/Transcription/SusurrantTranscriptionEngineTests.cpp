#include "QuillaryCore/Transcription/SusurrantTranscriptionEngine.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Platform/AVAudio/AVAudioFile.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Pipeline/PipelineError.hpp"
#include "tests/QuillaryCore/Pipeline/PipelineFakes.hpp"
#include "tests/QuillaryCore/Transcription/SusurrantTestEngines.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using quillary::testing::ScriptedSusurrant;
namespace fs = std::filesystem;

namespace {

TEST(SusurrantSRT, TimeStampsRoundHalvesAwayFromZeroAndHoursGrow) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "00:00:00,000"},          {3661.25, "01:01:01,250"}, {59.9995, "00:01:00,000"},
        {0.0005, "00:00:00,001"},     {0.0004, "00:00:00,000"},  {360000, "100:00:00,000"},
        {86399.999, "23:59:59,999"},
    };
    for (const auto& [seconds, stamp] : cases) {
        EXPECT_EQ(SusurrantTranscriptionEngine::formatSRTTime(seconds), stamp) << seconds;
    }
}

TEST(SusurrantSRT, TwoSegmentsGiveTwoNumberedCues) {
    const std::vector<TranscriptionSegment> segments = {{0, 1.5, "First.", std::nullopt, std::nullopt, std::nullopt},
                                                        {1.5, 3, "Second.", std::nullopt, std::nullopt, 1}};
    EXPECT_EQ(SusurrantTranscriptionEngine::buildSRT(segments),
              "1\n00:00:00,000 --> 00:00:01,500\nFirst.\n\n2\n00:00:01,500 --> 00:00:03,000\nSecond.\n");
}

TEST(SusurrantWords, WhiteSpaceOfAnyKindSeparatesWords) {
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"", 0}, {"   ", 0}, {"one", 1}, {"one   two", 2}, {"one\ntwo\tthree", 3}, {"  a b  ", 2},
        {"eins\u00a0zwei", 2},  // no-break space
    };
    for (const auto& [text, words] : cases) EXPECT_EQ(SusurrantTranscriptionEngine::countWords(text), words) << text;
    EXPECT_EQ(SusurrantTranscriptionEngine::computeMeanConfidence({}), std::nullopt);
}

// What the package was asked to transcribe: the path, and the file's format
// read while the file still existed.
struct SeenAudio {
    std::string path;
    double sampleRate = 0;
    int channels = 0;
    bool int16 = false;
    std::string header;
};

class SusurrantTranscriptionEngineTest : public ::testing::Test {
protected:
    void SetUp() override { LogStore::shared().clear(); }

    std::shared_ptr<SusurrantTranscriber> recordingTranscriber() {
        auto script = [this](const std::string& path, const susurrant::DecodingOptions& options,
                             const susurrant::TranscriptionCallback&) {
            SeenAudio audio;
            audio.path = path;
            language = options.language;
            if (fs::path(path).filename().string().starts_with("quillary-")) {
                platform::avaudio::AVAudioFile file{fs::path(path)};
                audio.sampleRate = file.fileFormat().sampleRate();
                audio.channels = static_cast<int>(file.fileFormat().channelCount());
                audio.int16 = file.fileFormat().commonFormat() == platform::avaudio::AVAudioCommonFormat::pcmFormatInt16;
                audio.header = testsupport::readFile(path).substr(0, 16);
            }
            seen.push_back(audio);
            if (failure) std::rethrow_exception(failure);
            return susurrant::TranscriptionResultList{
                ScriptedSusurrant::result("de", {{0, 1.5f, " Hallo Welt. ", -0.2f, 0.1f}, {1.5f, 3, "Zweiter Satz.", 0, 0}})};
        };
        return std::make_shared<SusurrantTranscriber>("small", ScriptedSusurrant::factory(script));
    }

    // ffmpeg from the given folder only.
    SusurrantTranscriptionEngine engine(std::vector<fs::path> systemDirs) {
        BinaryManagerOptions options;
        options.systemDirs = std::move(systemDirs);
        options.resourceDir.reset();
        return SusurrantTranscriptionEngine(recordingTranscriber(), BinaryManager(folder / "bin", {}, options), {});
    }

    std::vector<fs::path> leftoverTemporaryWAVs() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("quillary-") && name.ends_with(".wav") && !before.contains(entry.path())) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    Episode episode() const {
        Episode e;
        e.guid = "guid-1";
        e.showSlug = "the-show";
        e.title = "Rivers";
        e.pubDate = "2026-12-01T08:00:00Z";
        e.mp3Url = "https://example.com/rivers.m4a";
        e.detectedLanguage = "de";
        return e;
    }

    testsupport::TempDir folder;
    std::vector<SeenAudio> seen;
    std::optional<std::string> language;
    std::exception_ptr failure;
    std::set<fs::path> before = [] {
        std::set<fs::path> names;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) names.insert(entry.path());
        return names;
    }();
};

TEST_F(SusurrantTranscriptionEngineTest, FormatsThePackageReadsAreTranscribedInPlace) {
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"id3.mp3", "ID3\x04\x00\x00\x00\x00"},
        {"riff.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16)},
        {"flac.flac", "fLaC\x00\x00\x00\x22"},
        {"frame.mp3", "\xff\xfb\x90\x64\x00\x00"},
    };
    for (const auto& [name, header] : headers) {
        const fs::path file = folder / name;
        testsupport::writeFile(file, header);
        engine({}).transcribe(file, episode(), "podcast");
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().path, file.string()) << name;
    }
    EXPECT_TRUE(leftoverTemporaryWAVs().empty());
}

TEST_F(SusurrantTranscriptionEngineTest, WithoutFfmpegTheMessageShowsTheFirstHeaderBytes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("\x00\x00\x00\x20" "ftypM4A ", 12), "00000020"},
        {"RIFF\x24\x00\x00\x00" "AVI LIST", "52494646"},
        {"\x1a\x45", "1a45"},
    };
    for (const auto& [header, digits] : cases) {
        const fs::path file = folder / "episode.bin";
        testsupport::writeFile(file, header);
        try {
            engine({}).transcribe(file, episode(), "podcast");
            FAIL() << digits;
        } catch (const PipelineError& error) {
            EXPECT_EQ(error.kind(), PipelineError::Kind::permanent);
            EXPECT_EQ(error.message(), "ffmpeg not found but audio format requires conversion (header bytes: " + digits +
                                           "). Reopen Setup in Quillary (Settings) to install ffmpeg.");
        }
    }
    EXPECT_TRUE(seen.empty());
}

TEST_F(SusurrantTranscriptionEngineTest, AMissingFileCannotHaveItsHeaderRead) {
    try {
        engine({}).transcribe(folder / "gone.m4a", episode(), "podcast");
        FAIL();
    } catch (const PipelineError& error) {
        EXPECT_EQ(error.kind(), PipelineError::Kind::permanent);
        EXPECT_EQ(error.message(), "Cannot read audio file header: No such file or directory");
    }
}

TEST_F(SusurrantTranscriptionEngineTest, TheDebianFfmpegTurnsAnM4AIntoTheSixteenKilohertzMonoWAV) {
    const fs::path m4a = folder / "episode.m4a";
    const auto made = Subprocess().run(
        "/usr/bin/ffmpeg", {"-v", "error", "-i", pipelinetest::spokenAudio().string(), "-ar", "44100", "-ac", "2",
                            "-c:a", "aac", m4a.string()},
        120);
    ASSERT_EQ(made.exitCode, 0) << made.stderr;

    TranscriptionArtifacts artifacts = engine({"/usr/bin"}).transcribe(m4a, episode(), "podcast");

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(fs::path(seen[0].path).filename().string().starts_with("quillary-")) << seen[0].path;
    EXPECT_EQ(fs::path(seen[0].path).parent_path(), fs::temp_directory_path());
    EXPECT_EQ(seen[0].sampleRate, 16000);
    EXPECT_EQ(seen[0].channels, 1);
    EXPECT_TRUE(seen[0].int16);
    ASSERT_EQ(seen[0].header.size(), 16u);
    EXPECT_EQ(seen[0].header.substr(0, 4), "RIFF");
    EXPECT_EQ(seen[0].header.substr(8, 4), "WAVE");
    EXPECT_FALSE(fs::exists(seen[0].path));
    EXPECT_TRUE(leftoverTemporaryWAVs().empty());
    EXPECT_EQ(language, "de");

    EXPECT_EQ(artifacts.text, "Hallo Welt. Zweiter Satz.");
    EXPECT_EQ(artifacts.wordCount, 4);
    EXPECT_EQ(artifacts.detectedLanguage, "de");
    EXPECT_EQ(artifacts.meanConfidence, std::nullopt);
    EXPECT_EQ(artifacts.srtContent,
              "1\n00:00:00,000 --> 00:00:01,500\nHallo Welt.\n\n2\n00:00:01,500 --> 00:00:03,000\nZweiter Satz.\n");
    EXPECT_TRUE(artifacts.markdownContent.starts_with("---\nguid: \"guid-1\"\nshow_slug: \"the-show\"\n"))
        << artifacts.markdownContent;
    EXPECT_NE(artifacts.markdownContent.find("detected_language: \"de\"\n"), std::string::npos);
    EXPECT_TRUE(artifacts.markdownContent.ends_with("Hallo Welt.\nZweiter Satz.\n")) << artifacts.markdownContent;
}

TEST_F(SusurrantTranscriptionEngineTest, TheYouTubeLayoutHasItsOwnFrontMatter) {
    const fs::path wav = pipelinetest::spokenAudio();
    TranscriptionArtifacts artifacts = engine({}).transcribe(wav, episode(), "youtube");
    EXPECT_TRUE(artifacts.markdownContent.starts_with(
        "---\nshow_slug: the-show\ntitle: Rivers\nsource: youtube\n---\n\n"))
        << artifacts.markdownContent;
    EXPECT_TRUE(artifacts.markdownContent.ends_with("Hallo Welt.\nZweiter Satz.\n"));
}

TEST_F(SusurrantTranscriptionEngineTest, AFailingFfmpegGivesItsStatusAndErrorAndLeavesNoFile) {
    // Writes part of its output, then fails.
    const fs::path fake = folder / "bin" / "ffmpeg";
    testsupport::writeFile(fake, "#!/bin/sh\nfor last; do :; done\nprintf 'RIFF' > \"$last\"\n"
                                 "echo 'Invalid data found when processing input' >&2\nexit 69\n");
    ::chmod(fake.c_str(), 0755);
    const fs::path file = folder / "episode.ogg";
    testsupport::writeFile(file, "OggS\x00\x02");

    try {
        engine({}).transcribe(file, episode(), "podcast");
        FAIL();
    } catch (const PipelineError& error) {
        EXPECT_EQ(error.kind(), PipelineError::Kind::permanent);
        EXPECT_EQ(error.message(), "ffmpeg conversion failed (exit 69): Invalid data found when processing input\n");
    }
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(leftoverTemporaryWAVs().empty());
}

TEST_F(SusurrantTranscriptionEngineTest, TranscriptionFailuresAreClassified) {
    failure = std::make_exception_ptr(std::runtime_error("decoder broke"));
    try {
        engine({}).transcribe(pipelinetest::spokenAudio(), episode(), "podcast");
        FAIL();
    } catch (const PipelineError& error) {
        EXPECT_EQ(error.kind(), PipelineError::Kind::permanent);
        EXPECT_EQ(error.message(), "Whisper transcription failed: decoder broke");
    }

    auto stalled = std::make_shared<SusurrantTranscriber>(
        "small",
        quillary::testing::StalledSusurrant::started,
        1);
    BinaryManagerOptions options;
    options.systemDirs = {};
    SusurrantTranscriptionEngine timingOut(stalled, BinaryManager(folder / "bin", {}, options), {});
    try {
        timingOut.transcribe(pipelinetest::spokenAudio(), episode(), "podcast");
        FAIL();
    } catch (const PipelineError& error) {
        EXPECT_EQ(error.kind(), PipelineError::Kind::transient);
        EXPECT_EQ(error.message(), "Whisper transcription timed out after 1s");
    }
}

}  // namespace
