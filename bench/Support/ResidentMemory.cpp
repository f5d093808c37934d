#include "bench/Support/ResidentMemory.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

namespace {

void restartPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    if (!clear) {
        std::fprintf(stderr, "the resident peak cannot be restarted: writing 5 to /proc/self/clear_refs failed\n");
        std::exit(1);
    }
}

double megabytes(double bytes) { return bytes / 1e6; }

}  // namespace

ResidentMemory residentMemory() {
    std::ifstream status("/proc/self/status");
    ResidentMemory memory;
    std::string line;
    while (std::getline(status, line)) {
        // "VmRSS:\t  123456 kB"
        if (line.rfind("VmRSS:", 0) == 0) memory.residentBytes = std::atoll(line.c_str() + 6) * 1024;
        if (line.rfind("VmHWM:", 0) == 0) memory.peakBytes = std::atoll(line.c_str() + 6) * 1024;
    }
    return memory;
}

ModelMemory::ModelMemory() {
    restartPeak();
    before_ = residentMemory();
}

void ModelMemory::loaded() {
    loaded_ = residentMemory();
    restartPeak();
}

void ModelMemory::print(const std::string& model, double fp16WeightBytes, double windowBytes) const {
    const ResidentMemory now = residentMemory();
    const double load = static_cast<double>(loaded_.residentBytes - before_.residentBytes);
    const double loadPeak = static_cast<double>(loaded_.peakBytes - before_.residentBytes);
    const double peak = static_cast<double>(now.peakBytes - before_.residentBytes);
    const double highest = std::max(loadPeak, peak);
    const double limit = 1.5 * fp16WeightBytes + windowBytes;
    std::printf("  %-15s memory: fp16 weights %6.0f MB, loaded %+6.0f MB (peak %+6.0f), predicting peak %+6.0f MB | "
                "limit %6.0f MB (1.5 x weights + window %4.0f MB): %.2f of it%s\n",
                model.c_str(), megabytes(fp16WeightBytes), megabytes(load), megabytes(loadPeak), megabytes(peak),
                megabytes(limit), megabytes(windowBytes), highest / limit, highest > limit ? "  OVER" : "");
    std::fflush(stdout);
}

}  // namespace bench
