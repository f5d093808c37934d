#pragma once

#include <string>

namespace bench {

// The user's figure for one engine, the line `make bench` gathers at its end:
// "<engine> — an hour of audio: N min at T threads (real-time factor R)".
// `secondsPerHour` is the time the engine takes for 3600 s of audio.
void printHourOfAudio(const std::string& engine, double secondsPerHour, int threads);

}  // namespace bench
