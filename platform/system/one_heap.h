#pragma once
// One malloc arena for the whole process.

#include <malloc.h>

namespace platform::system {

// Every thread allocates from the main heap. A thread that runs for a
// moment (the sound's worker and its device at a reminder) otherwise gets
// an arena of its own, whose pages are resident beside the free room the
// main heap already has; the clock's threads allocate little, so they seldom
// wait for one another.
inline void use_one_heap() { ::mallopt(M_ARENA_MAX, 1); }

}  // namespace platform::system
