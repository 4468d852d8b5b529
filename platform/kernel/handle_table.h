// A table that hands out 16-bit handles for objects and checks every handle it is given.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/kernel/types.h"

namespace vistrel {

// Freed slots are reused oldest first, so a stale handle stays invalid for as long as possible. A handle that
// names no live object yields null, never a crash. Removing never allocates, so that freeing an object cannot
// fail when memory has run out: the ring of freed slots always has room for every slot.
template <class HandleType, class Object>
class HandleTable {
public:
    static constexpr std::size_t kCapacity = 0xFFFF;

    HandleType add(std::unique_ptr<Object> object) {
        std::size_t index;
        if (freeCount_ > 0 && (slots_.size() >= kCapacity || freeCount_ > kReuseAfter)) {
            index = freed_[freeHead_];
            freeHead_ = (freeHead_ + 1) % freed_.size();
            --freeCount_;
        } else if (slots_.size() < kCapacity) {
            makeRoomToFree(slots_.size() + 1);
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
        freed_[(freeHead_ + freeCount_) % freed_.size()] = static_cast<WORD>(index);
        ++freeCount_;
        return std::move(slots_[index]);
    }

    std::size_t live() const { return slots_.size() - freeCount_; }

private:
    // Keep this many freed slots unused before taking the oldest again.
    static constexpr std::size_t kReuseAfter = 256;

    // Grows the ring (keeping its order) so that it can hold slots freed slots; may throw, changing nothing.
    void makeRoomToFree(std::size_t slots) {
        if (freed_.size() >= slots) return;
        std::vector<WORD> grown(std::min(kCapacity, std::max({slots, freed_.size() * 2, std::size_t{16}})));
        for (std::size_t k = 0; k < freeCount_; ++k) grown[k] = freed_[(freeHead_ + k) % freed_.size()];
        freed_.swap(grown);
        freeHead_ = 0;
    }

    std::vector<std::unique_ptr<Object>> slots_;
    std::vector<WORD> freed_;  // a ring of freeCount_ indexes from freeHead_
    std::size_t freeHead_ = 0;
    std::size_t freeCount_ = 0;
};

}  // namespace vistrel
