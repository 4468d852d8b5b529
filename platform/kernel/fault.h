// Failure injection, for tests that walk every failure point of a whole operation: the nth next allocation,
// file read or file write fails as if memory had run out or the disk had failed. Global memory, _lread and
// _lwrite ask it; a test program may route operator new through it too (tests/support/failing_new.cpp). It is
// off unless a test turns it on, costs one relaxed load per call when off, and is one process-wide setting that
// a test changes only while no other thread calls in.
#pragma once

#include <cstddef>

#include "platform/kernel/types.h"

namespace vistrel {

enum class Fault { Allocation, Read, Write };

// The nth next call of that kind fails (1: the very next one), and only that one; n 0 turns injection off.
// Setting one kind turns the others off.
VISTREL_EXPORT void FailNthCall(Fault kind, std::size_t n);
// Whether the failure set by FailNthCall has happened.
VISTREL_EXPORT bool FaultInjected();
// Asked by each call of that kind: true when this one is to fail.
VISTREL_EXPORT bool InjectFault(Fault kind);

}  // namespace vistrel
