#include "Susurrant/Utilities/Signposter.hpp"

#include <atomic>
#include <mutex>

namespace susurrant {

namespace {

std::mutex recorderLock;
Signposter::Recorder& recorder() {
    static Signposter::Recorder installed;
    return installed;
}

}  // namespace

void Signposter::setRecorder(Recorder newRecorder) {
    std::lock_guard guard(recorderLock);
    recorder() = std::move(newRecorder);
}

bool Signposter::isEnabled() {
    std::lock_guard guard(recorderLock);
    return static_cast<bool>(recorder());
}

void Signposter::emit(SignpostEvent::Type type, const std::string& name, std::uint64_t id,
                      const std::string& message) const {
    Recorder current;
    {
        std::lock_guard guard(recorderLock);
        current = recorder();
    }
    if (current) current(SignpostEvent{type, subsystem, category_, name, id, message});
}

std::uint64_t Signposter::makeSignpostID() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

const Signposter& Signposter::featureExtractor() {
    static const Signposter signposter("FeatureExtractor");
    return signposter;
}

const Signposter& Signposter::audioEncoding() {
    static const Signposter signposter("AudioEncoding");
    return signposter;
}

const Signposter& Signposter::transcribeTask() {
    static const Signposter signposter("TranscribeTask");
    return signposter;
}

SignpostIntervalState Signposter::beginSignpost(const char* name, const Signposter& signposter) {
    SignpostIntervalState state(makeSignpostID());
    if (isEnabled()) signposter.emit(SignpostEvent::Type::intervalBegin, name, state.id(), "");
    return state;
}

void Signposter::endSignpost(const char* name, SignpostIntervalState& interval, const Signposter& signposter) {
    if (!isEnabled()) return;
    std::string message = interval.hasEnded() ? "[Error] Interval already ended" : "";
    interval.markEnded();
    signposter.emit(SignpostEvent::Type::intervalEnd, name, interval.id(), message);
}

}  // namespace susurrant
