#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "Platform/Errors/Error.hpp"
#include "TidewaterAudio/Shared/AudioWAV.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

namespace {

using tidewater::AudioWAV::data;

std::uint32_t field(const std::vector<std::uint8_t>& bytes, std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[offset + i];
    return value;
}

std::vector<std::int16_t> pcmSamples(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

TEST(AudioWAVTest, HeaderFields) {
    const auto bytes = data(std::vector<float>(3, 0.0f), 24000, false);
    ASSERT_EQ(bytes.size(), 50u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    const std::vector<std::tuple<std::size_t, int, std::uint32_t>> fields = {
        {4, 4, 42},     {16, 4, 16}, {20, 2, 1},  {22, 2, 1}, {24, 4, 24000},
        {28, 4, 48000}, {32, 2, 2},  {34, 2, 16}, {40, 4, 6},
    };
    for (const auto& [offset, size, value] : fields)
        EXPECT_EQ(field(bytes, offset, size), value) << "offset " << offset;
    const auto empty = data({}, 16000, true);
    EXPECT_EQ(empty.size(), 44u);
    EXPECT_EQ(field(empty, 4, 4), 36u);
    EXPECT_EQ(field(empty, 40, 4), 0u);
    EXPECT_EQ(field(data({}, 22050.7, false), 24, 4), 22050u);
}

TEST(AudioWAVTest, SampleValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> samples;
        bool normalize;
        std::vector<std::int16_t> expected;
    };
    const std::vector<Case> cases = {
        {"full scale", {1.0f, -1.0f, 0.5f, -0.25f}, false, {32767, -32767, 16383, -8191}},
        {"clipped", {2.0f, -2.0f}, false, {32767, -32767}},
        {"not a number", {nan}, false, {32767}},
        {"normalized", {0.25f, -0.5f, 0.1f}, true, {16383, -32767, 6553}},
        {"normalized silence", {0.0f, 0.0f}, true, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pcmSamples(data(c.samples, 16000, c.normalize)), c.expected);
    }
}

TEST(AudioWAVTest, SoxReadsTheFileBack) {
    testsupport::TempDir folder;
    std::vector<float> tone(1600);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.8f * std::sin(static_cast<float>(i) * 0.05f);
    const auto bytes = data(tone, 16000, false);
    testsupport::writeFile(folder / "tone.wav", std::string(bytes.begin(), bytes.end()));
    audiotests::run("soxi '" + (folder / "tone.wav").string() + "' | grep -q 'Sample Rate    : 16000'");
    const std::vector<float> decoded = audiotests::soxSamples(folder / "tone.wav", folder.path());
    ASSERT_EQ(decoded.size(), tone.size());
    for (std::size_t i = 0; i < tone.size(); ++i) ASSERT_NEAR(decoded[i], tone[i], 1.0 / 16384) << i;
}

TEST(AudioWAVTest, RefusesARateTheHeaderCannotHold) {
    EXPECT_THROW(data({}, 3e9, false), platform::Error);
    EXPECT_THROW(data({}, -1, false), platform::Error);
}

}  // namespace
