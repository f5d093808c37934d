// The disk-backed source made from real media, and what is left in the
// temporary folder after success, release and every kind of failure.
#include <cstdlib>

#include <gtest/gtest.h>

#include "TidewaterAudio/Shared/AudioConverter.hpp"
#include "TidewaterAudio/Shared/AudioSourceError.hpp"
#include "TidewaterAudio/Shared/AudioSourceFactory.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

namespace {

using namespace tidewater;
namespace fs = std::filesystem;

class AudioSourceFactoryTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        media = new testsupport::TempDir;
        speech = audiotests::makeSpeech(media->path());
        mp3 = audiotests::encode(speech, media->path() / "stereo44.mp3", "-ar 44100 -ac 2");
        m4a = audiotests::encode(speech, media->path() / "stereo44.m4a", "-ar 44100 -ac 2 -c:a aac");
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }

    // The temporary folder is the test's own, so leftovers can be counted.
    void SetUp() override {
        const char* previous = std::getenv("TMPDIR");
        savedTmp = previous ? std::optional<std::string>(previous) : std::nullopt;
        setenv("TMPDIR", temporary.path().c_str(), 1);
    }
    void TearDown() override {
        if (savedTmp) {
            setenv("TMPDIR", savedTmp->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    std::size_t filesInTemporaryFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(temporary.path()), fs::directory_iterator()));
    }

    static inline testsupport::TempDir* media = nullptr;
    static inline fs::path speech, mp3, m4a;
    testsupport::TempDir temporary;
    std::optional<std::string> savedTmp;
};

TEST_F(AudioSourceFactoryTest, CompressedStereoBecomesMappedMonoAtTheTargetRate) {
    for (const fs::path& file : {mp3, m4a}) {
        SCOPED_TRACE(file.filename().string());
        auto [source, seconds] = AudioSourceFactory().makeDiskBackedSource(file, 16000);
        EXPECT_GE(seconds, 0.0);
        EXPECT_NEAR(static_cast<double>(source.sampleCount()), 3.668753 * 16000, 0.03 * 3.668753 * 16000);
        EXPECT_EQ(source.fileURL().parent_path(), temporary.path());
        EXPECT_EQ(source.fileURL().filename().string().rfind("tidewateraudio-streaming-", 0), 0u);
        EXPECT_EQ(source.fileURL().extension(), ".raw");
        EXPECT_EQ(fs::file_size(source.fileURL()), static_cast<std::uintmax_t>(source.sampleCount()) * 4);
        EXPECT_EQ(fs::status(source.fileURL()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);

        std::vector<float> mapped(static_cast<std::size_t>(source.sampleCount()));
        source.copySamples(mapped.data(), 0, source.sampleCount());
        EXPECT_GT(audiotests::correlation(mapped, audiotests::ffmpegSamples(file, 16000, media->path())), 0.98);
        EXPECT_GT(audiotests::correlation(mapped, AudioConverter().resampleAudioFile(file)), 0.99);

        source.cleanup();
        EXPECT_EQ(filesInTemporaryFolder(), 0u);
    }
}

TEST_F(AudioSourceFactoryTest, TheFileGoesWhenTheSourceIsReleased) {
    {
        const auto made = AudioSourceFactory().makeDiskBackedSource(speech, 24000);
        EXPECT_NEAR(static_cast<double>(made.first.sampleCount()), 3.668753 * 24000, 2);
        EXPECT_EQ(filesInTemporaryFolder(), 1u);
    }
    EXPECT_EQ(filesInTemporaryFolder(), 0u);
}

TEST_F(AudioSourceFactoryTest, FailuresLeaveNoTemporaryFile) {
    const std::string bytes = testsupport::readFile(mp3);
    testsupport::writeFile(media->path() / "cut.mp3", bytes.substr(0, bytes.size() / 2));
    testsupport::writeFile(media->path() / "noise.m4a", std::string(5000, '\x5a'));
    // A read that fails mid-way is named as such; a file that cannot be
    // opened as the source's creation failing.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"cut.mp3", "Processing failed: Failed while reading audio: "},
        {"noise.m4a", "Processing failed: Streaming audio source creation failed: "},
        {"missing.wav", "Processing failed: Streaming audio source creation failed: "},
    };
    for (const auto& [name, prefix] : cases) {
        SCOPED_TRACE(name);
        try {
            AudioSourceFactory().makeDiskBackedSource(media->path() / name, 16000);
            ADD_FAILURE() << "no error";
        } catch (const AudioSourceError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(prefix, 0), 0u) << error.what();
        }
        EXPECT_EQ(filesInTemporaryFolder(), 0u);
    }
}

TEST_F(AudioSourceFactoryTest, AFileWithoutFramesGivesAnEmptySource) {
    audiotests::run("sox -n -r 16000 -c 1 '" + (media->path() / "empty.wav").string() + "' trim 0 0");
    auto [source, seconds] = AudioSourceFactory().makeDiskBackedSource(media->path() / "empty.wav", 16000);
    EXPECT_EQ(source.sampleCount(), 0);
    float untouched = 7.0f;
    source.copySamples(&untouched, 0, 1);
    EXPECT_EQ(untouched, 7.0f);
}

}  // namespace
