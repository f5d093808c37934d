// Times the audio front end on one hour of speech: the LibriVox readings of
// the pocketsphinx test data repeated by sox to an hour, resampled to
// 44.1 kHz stereo and encoded as mp3 by ffmpeg. Each iteration is one hour of
// audio, so the time per iteration is the time per hour.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "TidewaterAudio/Shared/AudioConverter.hpp"
#include "TidewaterAudio/Shared/AudioMelSpectrogram.hpp"
#include "TidewaterAudio/Shared/AudioSourceFactory.hpp"

namespace {

namespace fs = std::filesystem;

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        fmt::print(stderr, "failed: {}\n", command);
        std::abort();
    }
}

// Made once per process; removed at exit.
struct HourOfAudio {
    HourOfAudio() {
        std::string pattern = (fs::temp_directory_path() / "quillary-hour-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        const std::string readings =
            "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-08*.wav";
        // The three readings last 15.4 s together; 234 passes make an hour.
        run(fmt::format("sox {} '{}' repeat 233 trim 0 3600", readings, (folder / "hour.wav").string()));
        run(fmt::format("ffmpeg -nostdin -loglevel error -y -i '{}' -ar 44100 -ac 2 -b:a 128k '{}'",
                        (folder / "hour.wav").string(), (folder / "hour.mp3").string()));
        fs::remove(folder / "hour.wav");
        mp3 = folder / "hour.mp3";
    }
    ~HourOfAudio() { fs::remove_all(folder); }
    fs::path folder;
    fs::path mp3;
};

const HourOfAudio& hour() {
    static const HourOfAudio audio;
    return audio;
}

void decodeAndResampleHour(benchmark::State& state) {
    const tidewater::AudioConverter converter;
    std::size_t samples = 0;
    for (auto _ : state) samples = converter.resampleAudioFile(hour().mp3).size();
    state.counters["seconds_of_audio"] = static_cast<double>(samples) / 16000.0;
}

void diskBackedSourceHour(benchmark::State& state) {
    std::int64_t samples = 0;
    for (auto _ : state) {
        auto made = tidewater::AudioSourceFactory().makeDiskBackedSource(hour().mp3, 16000);
        samples = made.first.sampleCount();
        made.first.cleanup();
    }
    state.counters["seconds_of_audio"] = static_cast<double>(samples) / 16000.0;
}

void melFramesHour(benchmark::State& state) {
    const std::vector<float> samples = tidewater::AudioConverter().resampleAudioFile(hour().mp3);
    tidewater::AudioMelSpectrogram mel;
    int frames = 0;
    for (auto _ : state) frames = mel.computeFlat(samples).melLength;
    state.counters["frames"] = frames;
}

BENCHMARK(decodeAndResampleHour)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(diskBackedSourceHour)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(melFramesHour)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
