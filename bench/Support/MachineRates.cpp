#include "bench/Support/MachineRates.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include <cblas.h>

namespace bench {

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each thread multiplies its own operands with single-threaded OpenBLAS:
// the rate a product split perfectly over the threads could reach. (OpenBLAS's
// own threading reaches less on a shared machine; the better of the two counts.)
double sgemmRate(const std::vector<GemmShape>& shapes, int threads) {
    std::int64_t largest = 0;
    double flops = 0;
    for (const GemmShape& s : shapes) {
        largest = std::max({largest, s.m * s.k, s.k * s.n, s.m * s.n});
        flops += 2.0 * static_cast<double>(s.m * s.n * s.k * s.count);
    }
    const auto run = [&](std::vector<float>& a, std::vector<float>& b, std::vector<float>& c) {
        for (const GemmShape& s : shapes) {
            for (std::int64_t i = 0; i < s.count; ++i) {
                cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<blasint>(s.m), static_cast<blasint>(s.n),
                            static_cast<blasint>(s.k), 1.0f, a.data(), static_cast<blasint>(s.k), b.data(),
                            static_cast<blasint>(s.k), 0.0f, c.data(), static_cast<blasint>(s.n));
            }
        }
    };
    std::vector<std::vector<float>> buffers(static_cast<std::size_t>(3 * threads),
                                            std::vector<float>(static_cast<std::size_t>(largest), 0.5f));
    double best = 1e30;
    openblas_set_num_threads(1);
    for (int pass = 0; pass < 3; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> workers;
        for (std::size_t t = 0; t < static_cast<std::size_t>(threads); ++t) {
            workers.emplace_back([&, t] { run(buffers[3 * t], buffers[3 * t + 1], buffers[3 * t + 2]); });
        }
        for (std::thread& worker : workers) worker.join();
        best = std::min(best, secondsSince(start) / threads);
    }
    openblas_set_num_threads(threads);
    for (int pass = 0; pass < 3; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        run(buffers[0], buffers[1], buffers[2]);
        best = std::min(best, secondsSince(start));
    }
    openblas_set_num_threads(1);
    return flops / best / 1e9;
}

double readBandwidth(int threads) {
    constexpr std::size_t words = std::size_t{1} << 27;  // 1 GiB
    std::unique_ptr<std::uint64_t[]> buffer(new std::uint64_t[words]);
    for (std::size_t i = 0; i < words; ++i) buffer[i] = i;
    double best = 1e30;
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(threads));
    for (int pass = 0; pass < 5; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> readers;
        for (int t = 0; t < threads; ++t) {
            readers.emplace_back([&, t] {
                const std::size_t first = words / static_cast<std::size_t>(threads) * static_cast<std::size_t>(t);
                const std::size_t last = first + words / static_cast<std::size_t>(threads);
                std::uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
                for (std::size_t i = first; i < last; i += 4) {
                    s0 += buffer[i];
                    s1 ^= buffer[i + 1];
                    s2 += buffer[i + 2];
                    s3 ^= buffer[i + 3];
                }
                sums[static_cast<std::size_t>(t)] = s0 + s1 + s2 + s3;
            });
        }
        for (std::thread& reader : readers) reader.join();
        best = std::min(best, secondsSince(start));
    }
    if (sums.front() == 42) std::puts("");  // keeps the reads
    return static_cast<double>(words * sizeof(std::uint64_t)) / best / 1e9;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string commandOutput(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) std::abort();
    std::string output;
    char chunk[4096];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
    if (pclose(pipe) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return output;
}

std::filesystem::path temporaryFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

std::string cpuModel() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    }
    return "unknown CPU";
}

}  // namespace bench
