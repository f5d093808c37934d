#include "bench/Support/HourOfAudio.hpp"

#include <cstdio>

namespace bench {

void printHourOfAudio(const std::string& engine, double secondsPerHour, int threads) {
    std::printf("%s — an hour of audio: %.1f min at %d threads (real-time factor %.3f)\n", engine.c_str(),
                secondsPerHour / 60, threads, secondsPerHour / 3600);
    std::fflush(stdout);
}

}  // namespace bench
