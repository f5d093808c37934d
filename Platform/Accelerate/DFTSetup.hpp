#pragma once

#include <memory>

namespace platform::accelerate {

// A forward complex-to-complex DFT of one length in single precision, over
// split real and imaginary arrays (the form vDSP_DFT_zop takes), on FFTW.
// Unnormalised. One set-up may execute from several threads at once.
class DFTSetup {
public:
    // Nothing when no transform of this length can be planned.
    static std::unique_ptr<DFTSetup> createForward(int length);
    ~DFTSetup();
    DFTSetup(const DFTSetup&) = delete;
    DFTSetup& operator=(const DFTSetup&) = delete;

    int length() const { return length_; }
    // Each array holds length() values; outputs must not overlap inputs.
    void execute(const float* realIn, const float* imagIn, float* realOut, float* imagOut) const;

private:
    DFTSetup(int length, void* plan) : length_(length), plan_(plan) {}

    int length_;
    void* plan_;
};

}  // namespace platform::accelerate
