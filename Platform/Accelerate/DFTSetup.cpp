#include "Platform/Accelerate/DFTSetup.hpp"

#include <mutex>
#include <vector>

#include <fftw3.h>

namespace platform::accelerate {

namespace {

// FFTW's planner is not thread-safe; executing a finished plan is.
std::mutex& plannerMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

std::unique_ptr<DFTSetup> DFTSetup::createForward(int length) {
    if (length < 1) return nullptr;
    // Planned on scratch arrays with FFTW_UNALIGNED so that execute may take
    // any caller arrays; FFTW_ESTIMATE leaves the arrays untouched.
    std::vector<float> scratch(4 * static_cast<std::size_t>(length));
    float* base = scratch.data();
    fftwf_iodim dimension{length, 1, 1};
    fftwf_plan plan = nullptr;
    {
        std::lock_guard lock(plannerMutex());
        plan = fftwf_plan_guru_split_dft(1, &dimension, 0, nullptr, base, base + length, base + 2 * length,
                                         base + 3 * length, FFTW_ESTIMATE | FFTW_UNALIGNED);
    }
    if (plan == nullptr) return nullptr;
    return std::unique_ptr<DFTSetup>(new DFTSetup(length, plan));
}

DFTSetup::~DFTSetup() {
    std::lock_guard lock(plannerMutex());
    fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
}

void DFTSetup::execute(const float* realIn, const float* imagIn, float* realOut, float* imagOut) const {
    // FFTW's split form reads its inputs without writing them despite the
    // non-const signature.
    fftwf_execute_split_dft(static_cast<fftwf_plan>(plan_), const_cast<float*>(realIn), const_cast<float*>(imagIn),
                            realOut, imagOut);
}

}  // namespace platform::accelerate
