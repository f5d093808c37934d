#pragma once

namespace platform::coreml {

// Whether models loaded from now on read a decoder's key and value caches in
// half precision, as their programs declare them, instead of widening them to
// float32 first: a decoder step then reads half the bytes of its caches, or,
// for caches passed in as inputs, none of the whole-cache copies. It applies
// where every step that touches a cache reads or writes half precision
// directly:
//  - a state declared fp16, read only by the single-query attention over it
//    and written only by one-position updates into it, is kept in halves;
//  - an fp16 input read only through reshapes and slices into a blend of one
//    new column through an update mask (old·kept + column·fresh) that only a
//    single-query attention reads, as turned keys or values, is read in the
//    caller's array, the attention taking the new column from the blend's
//    own operands when the mask marks one column (otherwise it blends as
//    the program says).
// Anything else stays float32. Read once per model, when it loads: models
// already loaded keep what they were loaded with. Process-wide.
void setHalfPrecisionCaches(bool on);
bool halfPrecisionCaches();

}  // namespace platform::coreml
