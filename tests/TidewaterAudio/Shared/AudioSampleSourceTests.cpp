#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>

#include <gtest/gtest.h>

#include "TidewaterAudio/Shared/ArrayAudioSampleSource.hpp"
#include "TidewaterAudio/Shared/AudioSourceError.hpp"
#include "TidewaterAudio/Shared/DiskBackedAudioSampleSource.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

namespace {

using namespace tidewater;
namespace fs = std::filesystem;

std::vector<float> ramp(std::size_t count) {
    std::vector<float> samples(count);
    std::iota(samples.begin(), samples.end(), 0.0f);
    return samples;
}

// Both kinds of source over the same samples.
std::vector<std::pair<std::string, std::function<std::shared_ptr<AudioSampleSource>(const std::vector<float>&)>>>
sourceKinds(const testsupport::TempDir& folder) {
    return {
        {"array", [](const std::vector<float>& s) { return std::make_shared<ArrayAudioSampleSource>(s); }},
        {"mapped",
         [&folder](const std::vector<float>& s) {
             const fs::path file = folder / ("samples-" + std::to_string(s.size()) + ".raw");
             audiotests::writeFloats(file, s);
             return std::make_shared<DiskBackedAudioSampleSource>(DiskBackedAudioSampleSource::map(file));
         }},
    };
}

TEST(AudioSampleSourceTest, CopiesTheOverlapAndLeavesTheRestUntouched) {
    struct Case {
        const char* name;
        std::size_t samples;
        std::int64_t offset;
        std::int64_t count;
        int firstCopied;
        int copied;
    };
    const std::vector<Case> cases = {
        {"inside", 100, 10, 10, 10, 10},           {"negative offset", 100, -5, 10, 0, 10},
        {"past the end", 100, 95, 10, 95, 5},      {"count 0", 100, 10, 0, 0, 0},
        {"offset at the end", 100, 100, 10, 0, 0}, {"empty source", 0, 0, 10, 0, 0},
    };
    testsupport::TempDir folder;
    for (const auto& [kind, make] : sourceKinds(folder)) {
        for (const auto& c : cases) {
            SCOPED_TRACE(kind + ": " + c.name);
            const auto source = make(ramp(c.samples));
            EXPECT_EQ(source->sampleCount(), static_cast<std::int64_t>(c.samples));
            std::vector<float> destination(10, -1.0f);
            source->copySamples(destination.data(), c.offset, c.count);
            for (int i = 0; i < 10; ++i) {
                const float expected = i < c.copied ? static_cast<float>(c.firstCopied + i) : -1.0f;
                EXPECT_EQ(destination[i], expected) << "slot " << i;
            }
        }
    }
}

TEST(DiskBackedAudioSampleSourceTest, CountsWholeSamplesOfTheFile) {
    testsupport::TempDir folder;
    testsupport::writeFile(folder / "odd.raw", std::string(4 * 3 + 2, '\0'));
    EXPECT_EQ(DiskBackedAudioSampleSource::map(folder / "odd.raw").sampleCount(), 3);
    EXPECT_THROW(DiskBackedAudioSampleSource::map(folder / "missing.raw"), std::system_error);
}

TEST(DiskBackedAudioSampleSourceTest, CleanupRemovesTheFileAndIgnoresOneAlreadyGone) {
    testsupport::TempDir folder;
    audiotests::writeFloats(folder / "a.raw", ramp(8));
    const auto source = DiskBackedAudioSampleSource::map(folder / "a.raw");
    const DiskBackedAudioSampleSource copy = source;
    source.cleanup();
    EXPECT_FALSE(fs::exists(folder / "a.raw"));
    EXPECT_NO_THROW(copy.cleanup());
}

TEST(DiskBackedAudioSampleSourceTest, TheLastCopyGoingAwayRemovesTheFile) {
    testsupport::TempDir folder;
    audiotests::writeFloats(folder / "b.raw", ramp(8));
    auto source = std::make_unique<DiskBackedAudioSampleSource>(DiskBackedAudioSampleSource::map(folder / "b.raw"));
    auto copy = std::make_unique<DiskBackedAudioSampleSource>(*source);
    source.reset();
    ASSERT_TRUE(fs::exists(folder / "b.raw"));
    float value = 0;
    copy->copySamples(&value, 7, 1);
    EXPECT_EQ(value, 7.0f);
    copy.reset();
    EXPECT_FALSE(fs::exists(folder / "b.raw"));
}

TEST(AudioSourceErrorTest, Texts) {
    EXPECT_STREQ(AudioSourceError::processingFailed("x").what(), "Processing failed: x");
    EXPECT_STREQ(AudioSourceError::failedToAllocateBuffer("Output", 5574).what(),
                 "Processing failed: Failed to allocate output buffer (5574 frames)");
}

}  // namespace
