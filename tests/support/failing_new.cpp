// operator new and delete for a test program that injects failures: an allocation that the kernel's failure
// injection picks throws std::bad_alloc (or gives null, for the nothrow forms), as when memory runs out. Linked
// only into the programs that walk allocation failures; the array and aligned forms keep their usual pairing.
#include <cstdlib>
#include <new>

#include "platform/kernel/fault.h"

namespace {

void* allocate(std::size_t size) noexcept {
    if (vistrel::InjectFault(vistrel::Fault::Allocation)) return nullptr;
    return std::malloc(size ? size : 1);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
