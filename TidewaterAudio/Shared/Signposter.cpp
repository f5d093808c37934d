#include "TidewaterAudio/Shared/Signposter.hpp"

#include <atomic>
#include <memory>
#include <mutex>

namespace tidewater {
namespace {

std::mutex recorderLock;
std::shared_ptr<const Signposter::Recorder> recorder;
std::atomic<std::uint64_t> nextIntervalId{1};

std::shared_ptr<const Signposter::Recorder> currentRecorder() {
    std::lock_guard guard(recorderLock);
    return recorder;
}

}  // namespace

void Signposter::setRecorder(Recorder newRecorder) {
    std::lock_guard guard(recorderLock);
    recorder = newRecorder ? std::make_shared<const Recorder>(std::move(newRecorder)) : nullptr;
}

void Signposter::emit(SignpostEvent::Type type, const std::string& name, std::uint64_t id) const {
    if (auto current = currentRecorder()) (*current)(SignpostEvent{type, subsystem_, category_, name, id});
}

Signposter::Interval::Interval(const Signposter& signposter, std::string name)
    : signposter_(signposter), name_(std::move(name)), id_(nextIntervalId.fetch_add(1)) {
    signposter_.emit(SignpostEvent::Type::intervalBegin, name_, id_);
}

Signposter::Interval::~Interval() { signposter_.emit(SignpostEvent::Type::intervalEnd, name_, id_); }

}  // namespace tidewater
