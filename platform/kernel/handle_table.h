// A table that hands out 16-bit handles for objects and checks every handle it is given.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/kernel/types.h"

namespace vistrel {

// Freed slots are reused oldest first, so a stale handle stays invalid for as long as possible. A handle that
// names no live object yields null, never a crash.
template <class HandleType, class Object>
class HandleTable {
public:
    static constexpr std::size_t kCapacity = 0xFFFF;

    HandleType add(std::unique_ptr<Object> object) {
        std::size_t index;
        if (!free_.empty() && (slots_.size() >= kCapacity || free_.size() > kReuseAfter)) {
            index = free_.front();
            free_.pop_front();
        } else if (slots_.size() < kCapacity) {
            index = slots_.size();
            slots_.emplace_back();
        } else {
            return HandleType{};
        }
        slots_[index] = std::move(object);
        return HandleType{static_cast<WORD>(index + 1)};
    }

    Object* find(HandleType handle) const {
        const std::size_t index = handle.value();
        if (index == 0 || index > slots_.size()) return nullptr;
        return slots_[index - 1].get();
    }

    std::unique_ptr<Object> remove(HandleType handle) {
        if (!find(handle)) return nullptr;
        const std::size_t index = handle.value() - 1u;
        free_.push_back(index);
        return std::move(slots_[index]);
    }

    std::size_t live() const { return slots_.size() - free_.size(); }

private:
    // Keep this many freed slots unused before taking the oldest again.
    static constexpr std::size_t kReuseAfter = 256;
    std::vector<std::unique_ptr<Object>> slots_;
    std::deque<std::size_t> free_;
};

}  // namespace vistrel
