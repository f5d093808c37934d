#include "Platform/Concurrency/InterfaceThread.hpp"

namespace platform::concurrency {
namespace {

thread_local bool boundHere = false;

}  // namespace

InterfaceThread::Binding::Binding() : wasBound_(boundHere) { boundHere = true; }

InterfaceThread::Binding::~Binding() { boundHere = wasBound_; }

bool InterfaceThread::isCurrent() { return boundHere; }

}  // namespace platform::concurrency
