#pragma once

namespace platform::coreml {

// Whether models loaded from now on keep the states their programs declare
// fp16 (a decoder's key and value caches) in half precision, as the program
// declares them, instead of float32: a decoder step then reads half the
// bytes of its caches. A state is kept so only where every step that
// touches it reads or writes half precision directly (the single-query
// attention over it, a one-position update written into it); any other
// state stays float32. Read once per model, when it loads: models already
// loaded keep what they were loaded with. Process-wide.
void setHalfPrecisionStates(bool on);
bool halfPrecisionStates();

}  // namespace platform::coreml
