#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "AudioCommon/Audio/AudioLoadError.hpp"
#include "AudioCommon/Audio/WAVWriter.hpp"
#include "Platform/Files/FileError.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace audiocommon {
namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

std::uint32_t u32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::int16_t s16(const std::string& bytes, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

AudioLoadError::Kind loadFailure(const std::filesystem::path& file) {
    try {
        AudioFileLoader::loadWAV(file);
    } catch (const AudioLoadError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "read " << file;
    return AudioLoadError::Kind::noFloatData;
}

TEST(WAVWriterTest, MonoSamplesAreScaledClampedAndTruncated) {
    TempDir folder;
    WAVWriter::write({1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -3.0f, std::nanf("")}, 16000, folder / "a.wav");
    std::string bytes = readFile(folder / "a.wav");
    ASSERT_EQ(bytes.size(), 44u + 14u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(bytes, 4), 36u + 14u);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(bytes, 24), 16000u);
    EXPECT_EQ(u32(bytes, 28), 32000u);
    EXPECT_EQ(s16(bytes, 32), 2);
    EXPECT_EQ(u32(bytes, 40), 14u);
    std::vector<std::int16_t> samples;
    for (std::size_t at = 44; at < bytes.size(); at += 2) samples.push_back(s16(bytes, at));
    EXPECT_EQ(samples, (std::vector<std::int16_t>{32767, -32767, 16383, -16383, 32767, -32767, 32767}));
}

TEST(WAVWriterTest, StereoWritesTheShorterChannelsFramesAndEmptyIsAHeader) {
    TempDir folder;
    WAVWriter::writeStereo({0.1f, 0.2f, 0.3f}, {-0.1f, -0.2f, -0.3f, 0.4f, 0.5f}, 22050, folder / "s.wav");
    std::string bytes = readFile(folder / "s.wav");
    EXPECT_EQ(u32(bytes, 4), 48u);
    EXPECT_EQ(u32(bytes, 40), 12u);
    EXPECT_EQ(u32(bytes, 28), 22050u * 4);
    EXPECT_EQ(s16(bytes, 44 + 2), static_cast<std::int16_t>(-0.1f * 32767));
    WAVWriter::write({}, 8000, folder / "e.wav");
    std::string empty = readFile(folder / "e.wav");
    EXPECT_EQ(empty.size(), 44u);
    EXPECT_EQ(u32(empty, 4), 36u);
    EXPECT_EQ(u32(empty, 40), 0u);
    EXPECT_THROW(WAVWriter::write({0}, 8000, folder / "no-such-folder" / "x.wav"), platform::files::FileError);
}

TEST(WAVRoundTripTest, WrittenFilesReadBackWithTheirRateAndLength) {
    TempDir folder;
    std::vector<float> samples;
    for (int i = 0; i < 1000; ++i) samples.push_back(static_cast<float>(i % 200 - 100) / 101.0f);
    WAVWriter::write(samples, 24000, folder / "r.wav");
    WAVContents back = AudioFileLoader::loadWAV(folder / "r.wav");
    EXPECT_EQ(back.sampleRate, 24000);
    ASSERT_EQ(back.samples.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(back.samples[i], samples[i], 1.0 / 16384) << i;
    // sox, an independent reader, agrees on the header.
    std::string command = "soxi -r " + (folder / "r.wav").string() + " > " + (folder / "rate.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readFile(folder / "rate.txt"), "24000\n");
}

TEST(WAVReaderTest, TakesTheLeftChannelAndWalksPastOddChunks) {
    TempDir folder;
    std::string stereo = folder / "stereo.wav";
    ASSERT_EQ(std::system(("sox -n -r 8000 -b 16 -c 2 " + stereo + " synth 0.01 sine 440 sine 880 remix 1 2").c_str()), 0);
    WAVContents left = AudioFileLoader::loadWAV(stereo);
    EXPECT_EQ(left.sampleRate, 8000);
    EXPECT_EQ(left.samples.size(), 80u);

    // A "LIST" chunk of odd size with its pad byte before the data.
    WAVWriter::write({0.25f, -0.5f}, 16000, folder / "plain.wav");
    std::string plain = readFile(folder / "plain.wav");
    std::string odd = plain.substr(0, 36) + std::string("LIST\x03\x00\x00\x00" "abc\x00", 12) + plain.substr(36);
    writeFile(folder / "odd.wav", odd);
    WAVContents walked = AudioFileLoader::loadWAV(folder / "odd.wav");
    EXPECT_EQ(walked.samples, (std::vector<float>{8191.0f / 32768, -16383.0f / 32768}));
}

TEST(WAVReaderTest, BrokenFilesAreRefused) {
    TempDir folder;
    WAVWriter::write({0.1f, 0.2f}, 16000, folder / "good.wav");
    const std::string good = readFile(folder / "good.wav");
    auto variant = [&](std::size_t at, const std::string& replacement) {
        std::string bytes = good;
        bytes.replace(at, replacement.size(), replacement);
        return bytes;
    };
    struct Case { std::string name; std::string bytes; AudioLoadError::Kind kind; };
    for (const Case& c : std::vector<Case>{
             {"header only", good.substr(0, 44), AudioLoadError::Kind::invalidWAVFile},
             {"not RIFF", variant(0, "RIFX"), AudioLoadError::Kind::invalidWAVFile},
             {"not WAVE", variant(8, "AVI "), AudioLoadError::Kind::invalidWAVFile},
             {"float", variant(20, std::string("\x03\x00", 2)), AudioLoadError::Kind::unsupportedFormat},
             {"no channels", variant(22, std::string("\x00\x00", 2)), AudioLoadError::Kind::invalidWAVFile},
             {"8-bit", variant(34, std::string("\x08\x00", 2)), AudioLoadError::Kind::unsupportedFormat},
             {"data past the end", variant(40, std::string("\xFF\x00\x00\x00", 4)), AudioLoadError::Kind::invalidWAVFile},
             {"no data chunk", variant(36, "junk"), AudioLoadError::Kind::invalidWAVFile},
         }) {
        writeFile(folder / "bad.wav", c.bytes);
        EXPECT_EQ(loadFailure(folder / "bad.wav"), c.kind) << c.name;
    }
    writeFile(folder / "bad.wav", variant(34, std::string("\x08\x00", 2)));
    try {
        AudioFileLoader::loadWAV(folder / "bad.wav");
    } catch (const AudioLoadError& error) {
        EXPECT_STREQ(error.what(), "Unsupported audio format: Not 16-bit");
    }
    EXPECT_THROW(AudioFileLoader::loadWAV(folder / "missing.wav"), platform::files::FileError);
}

}  // namespace
}  // namespace audiocommon
