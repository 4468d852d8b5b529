// Failure injection: one countdown for one kind of call.
#include "platform/kernel/fault.h"

#include <atomic>

namespace vistrel {
namespace {

// Makes the nth call of one chosen kind fail, once: FailNthCall arms the countdown, InjectFault
// counts matching calls, and FaultInjected tells whether it has fired.
std::atomic<bool> armed{false};
std::atomic<bool> injected{false};
std::atomic<Fault> armedKind{Fault::Allocation};
std::atomic<std::size_t> callsLeft{0};

}  // namespace

void FailNthCall(Fault kind, std::size_t n) {
    armed.store(false);
    injected.store(false);
    armedKind = kind;
    callsLeft.store(n);
    armed.store(n > 0);
}

bool FaultInjected() {
    return injected.load();
}

bool InjectFault(Fault kind) {
    if (!armed.load(std::memory_order_relaxed) || kind != armedKind) return false;
    // fetch_sub returns the value before the subtraction, so the call that sees 1 is the nth.
    if (callsLeft.fetch_sub(1) != 1) return false;
    armed.store(false);
    injected.store(true);
    return true;
}

}  // namespace vistrel
