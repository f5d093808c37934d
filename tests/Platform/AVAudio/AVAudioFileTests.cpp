#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/AVAudio/AVAudioError.hpp"
#include "Platform/AVAudio/AVAudioFile.hpp"
#include "Platform/AVAudio/FFmpegLog.hpp"
#include "tests/Platform/AVAudio/TestAudio.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace platform::avaudio;
using avaudiotest::testAudio;

namespace {

using Planes = std::vector<std::vector<float>>;

Planes readAll(AVAudioFile& file, AVAudioFrameCount block = 65536) {
    Planes planes(file.processingFormat().channelCount());
    auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), block);
    while (true) {
        file.read(*buffer);
        if (buffer->frameLength() == 0) break;
        for (std::size_t c = 0; c < planes.size(); ++c) {
            const float* samples = buffer->floatChannelData()[c];
            planes[c].insert(planes[c].end(), samples, samples + buffer->frameLength());
        }
    }
    return planes;
}

double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float s : samples) sum += double{s} * s;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

float largestDifference(const float* a, const float* b, std::size_t count) {
    float largest = 0;
    for (std::size_t i = 0; i < count; ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

std::string bytesOf(const std::filesystem::path& path) { return testsupport::readFile(path); }

std::string littleEndian(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// A canonical WAV header with the given fields, followed by `data`.
std::string wavFile(std::uint16_t formatTag, std::uint32_t rate, std::uint16_t bits, std::uint32_t declaredDataSize,
                    const std::string& data) {
    std::uint16_t blockAlign = bits / 8;
    return "RIFF" + littleEndian(36 + declaredDataSize, 4) + "WAVEfmt " + littleEndian(16, 4) +
           littleEndian(formatTag, 2) + littleEndian(1, 2) + littleEndian(rate, 4) +
           littleEndian(rate * blockAlign, 4) + littleEndian(blockAlign, 2) + littleEndian(bits, 2) + "data" +
           littleEndian(declaredDataSize, 4) + data;
}

struct Encoding {
    const char* name;
    double rate;
    double seconds;
    bool lossless;
};

const Encoding encodings[] = {
    {"speech.wav", 44100, 30, true},  {"speech.flac", 44100, 30, true}, {"speech.mp3", 44100, 30, false},
    {"speech.m4a", 44100, 30, false}, {"speech.ogg", 44100, 30, false}, {"speech.opus", 48000, 30, false},
    {"video.mp4", 44100, 10, false},
};

}  // namespace

TEST(AVAudioFileTest, ReadsEveryContainerAtItsOwnRateAndLength) {
    for (const auto& encoding : encodings) {
        SCOPED_TRACE(encoding.name);
        AVAudioFile file(testAudio(encoding.name));
        EXPECT_EQ(file.processingFormat(), *AVAudioFormat::standardFormat(encoding.rate, 2));
        EXPECT_EQ(file.fileFormat().sampleRate(), encoding.rate);
        EXPECT_EQ(file.fileFormat().channelCount(), 2u);
        double expected = encoding.rate * encoding.seconds;
        double tolerance = encoding.lossless ? 0 : 0.05 * encoding.rate;
        EXPECT_NEAR(static_cast<double>(file.length()), expected, tolerance);

        Planes planes = readAll(file);
        EXPECT_EQ(static_cast<AVAudioFramePosition>(planes[0].size()), file.length());
        EXPECT_EQ(file.framePosition(), file.length());
        EXPECT_NEAR(static_cast<double>(planes[0].size()), expected, tolerance);
        EXPECT_GT(rms(planes[0]), 0.01);
        EXPECT_GT(rms(planes[1]), 0.01);
    }
}

TEST(AVAudioFileTest, SeeksToExactFramePositions) {
    for (const auto& encoding : encodings) {
        SCOPED_TRACE(encoding.name);
        AVAudioFile whole(testAudio(encoding.name));
        Planes sequential = readAll(whole);
        AVAudioFile file(testAudio(encoding.name));
        auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), 4096);
        double rate = encoding.rate;
        const double startSeconds[] = {encoding.seconds * 0.7, 1.0, 0.0, encoding.seconds * 0.5 + 0.01, 2.5};
        for (double seconds : startSeconds) {
            auto target = static_cast<AVAudioFramePosition>(seconds * rate);
            SCOPED_TRACE(target);
            file.setFramePosition(target);
            EXPECT_EQ(file.framePosition(), target);
            file.read(*buffer);
            ASSERT_EQ(buffer->frameLength(), 4096u);
            EXPECT_EQ(file.framePosition(), target + 4096);
            // Lossy decoders restart their noise generators after a seek; a
            // misplaced read differs by far more.
            float tolerance = encoding.lossless ? 1e-6f : 2e-3f;
            for (int c = 0; c < 2; ++c) {
                EXPECT_LE(largestDifference(buffer->floatChannelData()[c], sequential[c].data() + target, 4096),
                          tolerance);
            }
        }
    }
}

TEST(AVAudioFileTest, ReadsALongFileInPiecesLikeOneRead) {
    AVAudioFile whole(testAudio("speech.m4a"));
    Planes sequential = readAll(whole);
    AVAudioFile file(testAudio("speech.m4a"));
    std::vector<float> pieces;
    const AVAudioFramePosition pieceFrames = 441000;
    for (AVAudioFramePosition start = 0; start < file.length(); start += pieceFrames) {
        file.setFramePosition(start);
        auto frames = static_cast<AVAudioFrameCount>(std::min(pieceFrames, file.length() - start));
        auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), frames);
        file.read(*buffer);
        pieces.insert(pieces.end(), buffer->floatChannelData()[0],
                      buffer->floatChannelData()[0] + buffer->frameLength());
    }
    ASSERT_EQ(pieces.size(), sequential[0].size());
    EXPECT_EQ(largestDifference(pieces.data(), sequential[0].data(), pieces.size()), 0.0f);
}

TEST(AVAudioFileTest, DeliversOtherProcessingFormats) {
    AVAudioFile floats(testAudio("speech.wav"));
    Planes reference = readAll(floats);
    AVAudioFile shorts(testAudio("speech.wav"), AVAudioCommonFormat::pcmFormatInt16, true);
    EXPECT_EQ(shorts.processingFormat().description(), "2 ch, 44100 Hz, Int16, interleaved");
    auto buffer = AVAudioPCMBuffer::make(shorts.processingFormat(), 10000);
    shorts.read(*buffer);
    ASSERT_EQ(buffer->frameLength(), 10000u);
    for (AVAudioFrameCount f = 0; f < 10000; f += 37) {
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(buffer->int16ChannelData()[0][f * 2 + c], std::lround(reference[c][f] * 32768.0f));
        }
    }
}

TEST(AVAudioFileTest, RefusesBuffersItCannotFill) {
    AVAudioFile file(testAudio("speech.wav"));
    auto mono = AVAudioPCMBuffer::make(*AVAudioFormat::standardFormat(44100, 1), 100);
    EXPECT_THROW(file.read(*mono), AVAudioError);
    auto small = AVAudioPCMBuffer::make(file.processingFormat(), 100);
    EXPECT_THROW(file.read(*small, 101), AVAudioError);
}

TEST(AVAudioFileTest, RefusesPositionsOutsideTheFile) {
    AVAudioFile file(testAudio("speech.flac"));
    for (AVAudioFramePosition position : {AVAudioFramePosition{-1}, file.length() + 1}) {
        try {
            file.setFramePosition(position);
            ADD_FAILURE() << position;
        } catch (const AVAudioError& error) {
            EXPECT_EQ(error.code(), AVAudioError::Code::positionOutOfRange);
            EXPECT_NE(std::string(error.what()).find("speech.flac"), std::string::npos);
        }
    }
    file.setFramePosition(file.length());
    auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), 100);
    file.read(*buffer);
    EXPECT_EQ(buffer->frameLength(), 0u);
}

TEST(AVAudioFileTest, ReportsFilesItCannotReadAsErrors) {
    testsupport::TempDir folder;
    auto cut = [&](const std::string& name, double fraction) {
        std::string bytes = bytesOf(testAudio(name));
        auto path = folder / ("cut-" + name);
        testsupport::writeFile(path, bytes.substr(0, static_cast<std::size_t>(bytes.size() * fraction)));
        return path;
    };
    std::string second(88200, '\0');
    struct Case {
        const char* what;
        std::function<std::filesystem::path()> make;
        AVAudioError::Code code;
    };
    const Case cases[] = {
        {"missing file", [&] { return folder / "nothing-here.wav"; }, AVAudioError::Code::fileNotFound},
        {"text file",
         [&] {
             testsupport::writeFile(folder / "notes.wav", "these are notes, not sound\n");
             return folder / "notes.wav";
         },
         AVAudioError::Code::cannotOpen},
        {"video without sound", [] { return testAudio("silent-video.mp4"); }, AVAudioError::Code::noAudioStream},
        {"unknown codec",
         [&] {
             testsupport::writeFile(folder / "odd.wav", wavFile(0x7A7A, 16000, 16, 88200, second));
             return folder / "odd.wav";
         },
         AVAudioError::Code::unsupportedCodec},
        {"absurd duration",
         [&] {
             // FLAC's stream header with the largest total sample count.
             std::string bytes = bytesOf(testAudio("speech.flac"));
             bytes[21] = static_cast<char>(bytes[21] | 0x0F);
             for (int i = 22; i < 26; ++i) bytes[i] = static_cast<char>(0xFF);
             testsupport::writeFile(folder / "endless.flac", bytes);
             return folder / "endless.flac";
         },
         AVAudioError::Code::durationTooLong},
        {"cut wav", [&] { return cut("speech.wav", 0.5); }, AVAudioError::Code::damaged},
        {"cut flac", [&] { return cut("speech.flac", 0.5); }, AVAudioError::Code::damaged},
        {"cut mp3", [&] { return cut("speech.mp3", 0.5); }, AVAudioError::Code::damaged},
        // Its index comes last, so nothing identifies the rest as media.
        {"cut m4a", [&] { return cut("speech.m4a", 0.5); }, AVAudioError::Code::cannotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto path = c.make();
        try {
            AVAudioFile file(path);
            readAll(file);
            ADD_FAILURE() << "read without error";
        } catch (const AVAudioError& error) {
            EXPECT_EQ(error.code(), c.code) << error.what();
            EXPECT_NE(std::string(error.what()).find(path.filename().string()), std::string::npos) << error.what();
        }
    }
}

TEST(AVAudioFileTest, DecodesSeparateFilesOnSeparateThreads) {
    const char* names[] = {"speech.mp3", "speech.m4a", "speech.ogg", "speech.flac"};
    std::vector<Planes> alone;
    for (const char* name : names) {
        AVAudioFile file(testAudio(name));
        alone.push_back(readAll(file));
    }
    std::vector<Planes> together(std::size(names));
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < std::size(names); ++i) {
            auto path = testAudio(names[i]);
            threads.emplace_back([&together, i, path] {
                AVAudioFile file(path);
                together[i] = readAll(file, 10000);
            });
        }
    }
    for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(together[i], alone[i]) << names[i];
}

TEST(AVAudioFileTest, SendsFFmpegMessagesToTheSinkOnly) {
    std::vector<std::string> lines;
    std::mutex mutex;
    FFmpegLog::setSink([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    testing::internal::CaptureStderr();
    testsupport::TempDir folder;
    std::string bytes = bytesOf(testAudio("speech.mp3"));
    for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 4000; ++i) bytes[i] = static_cast<char>(i * 7);
    testsupport::writeFile(folder / "garbled.mp3", bytes);
    try {
        AVAudioFile file(folder / "garbled.mp3");
        readAll(file);
    } catch (const AVAudioError&) {
        // Whether the decoder gives up or reads on, only its stderr is checked.
    }
    std::string written = testing::internal::GetCapturedStderr();
    FFmpegLog::setSink(nullptr);
    EXPECT_EQ(written, "");
    EXPECT_FALSE(lines.empty());
}

TEST(AVAudioFileTest, RecordedSpeechReadsSampleForSampleAsSoxDecodesIt) {
    for (const char* name : {"cards/001.wav", "librivox/sense_and_sensibility_01_austen_64kb-0880.wav"}) {
        SCOPED_TRACE(name);
        std::filesystem::path recording = std::filesystem::path("/usr/share/pocketsphinx/test/data") / name;
        auto raw = avaudiotest::scratchFolder() / "recording.raw";
        avaudiotest::run({"/usr/bin/sox", recording.string(), "-t", "raw", "-e", "signed", "-b", "16", raw.string()});
        std::string expected = bytesOf(raw);

        AVAudioFile file(recording, AVAudioCommonFormat::pcmFormatInt16, false);
        EXPECT_EQ(file.processingFormat().description(), "1 ch, 16000 Hz, Int16, deinterleaved");
        ASSERT_EQ(file.length(), static_cast<AVAudioFramePosition>(expected.size() / 2));
        auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), static_cast<AVAudioFrameCount>(file.length()));
        file.read(*buffer);
        ASSERT_EQ(buffer->frameLength(), expected.size() / 2);
        EXPECT_EQ(std::memcmp(buffer->int16ChannelData()[0], expected.data(), expected.size()), 0);
    }
}
