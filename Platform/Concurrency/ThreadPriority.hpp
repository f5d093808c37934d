#pragma once

namespace platform::concurrency {

// Gives the calling thread this niceness (0 normal, up to 19 lowest). Only a
// privileged process may go below its current niceness; a refused change is
// ignored, the thread then keeps its priority.
void setCurrentThreadNiceness(int niceness);

}  // namespace platform::concurrency
