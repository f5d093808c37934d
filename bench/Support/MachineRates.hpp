#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The machine's own limits, measured in the same run as the program they
// judge: the figures of a shared, noisy machine only mean something as ratios.
namespace bench {

struct GemmShape {
    std::int64_t m, n, k, count;  // `count` products of M×K by K×N
};

// Single-precision GFLOP/s of OpenBLAS over `threads` threads on the shapes given.
double sgemmRate(const std::vector<GemmShape>& shapes, int threads);

// GB/s of reading a buffer far larger than the caches with `threads` threads.
double readBandwidth(int threads);

// Milliseconds of a median and of one first call.
struct Timing {
    double firstMs = 0;
    double steadyMs = 0;
};

double median(std::vector<double> values);

double msSince(std::chrono::steady_clock::time_point start);
double secondsSince(std::chrono::steady_clock::time_point start);

// Runs a command and returns what it printed, or stops the benchmark.
std::string commandOutput(const std::string& command);

std::filesystem::path temporaryFolder(const std::string& prefix);
std::string cpuModel();

}  // namespace bench
