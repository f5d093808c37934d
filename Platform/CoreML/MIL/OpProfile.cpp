#include "Platform/CoreML/MIL/OpProfile.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::coreml {

namespace {

struct Table {
    std::mutex lock;
    std::map<std::string, OpProfile::Entry> entries;
};

Table& table() {
    static Table shared;
    return shared;
}

}  // namespace

bool OpProfile::enabled() {
    static const bool on = [] {
        const char* value = std::getenv("QUILLARY_OP_PROFILE");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return on;
}

void OpProfile::record(const std::string& operation, std::chrono::steady_clock::duration spent) {
    Table& shared = table();
    std::lock_guard guard(shared.lock);
    Entry& entry = shared.entries[operation];
    entry.milliseconds += std::chrono::duration<double, std::milli>(spent).count();
    ++entry.calls;
}

std::map<std::string, OpProfile::Entry> OpProfile::snapshot() {
    Table& shared = table();
    std::lock_guard guard(shared.lock);
    return shared.entries;
}

void OpProfile::reset() {
    Table& shared = table();
    std::lock_guard guard(shared.lock);
    shared.entries.clear();
}

}  // namespace platform::coreml
