// Large buffers (the workbook's file image, cell store and key pool; the sheet table's columns).
// On a machine whose kernel backs memory with huge pages only on request, each buffer of 1 MB or
// more is aligned to and advised for huge pages: filling a 30 MB workbook then costs a few
// dozen page faults instead of tens of thousands. Contents are not initialised.
#pragma once

#include <cstddef>
#include <memory>

namespace velmora {

void* AllocLarge(size_t bytes);
void FreeLarge(void* p) noexcept;
// Gives the whole pages inside [start, start + bytes) of an AllocLarge block back to the system:
// their contents are lost and read as zeros if touched again.
void DiscardLargePages(void* start, size_t bytes) noexcept;

// A block of `bytes` that starts at a multiple of `alignment` (a power of two, at least a page),
// so that any address inside it finds the block's start by masking. Zero-filled. Blocks of 1 MB
// or more are advised for huge pages like AllocLarge's.
void* AllocAlignedBlock(size_t bytes, size_t alignment);
void FreeAlignedBlock(void* p, size_t bytes) noexcept;

struct LargeDeleter {
  void operator()(void* p) const noexcept { FreeLarge(p); }
};
template <class T>
using LargeBuffer = std::unique_ptr<T[], LargeDeleter>;

template <class T>
LargeBuffer<T> MakeLargeBuffer(size_t count) {
  return LargeBuffer<T>(static_cast<T*>(AllocLarge(count * sizeof(T))));
}

// For containers that may grow large (the vector checks the count against max_size first).
template <class T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(AllocLarge(n * sizeof(T))); }
  void deallocate(T* p, size_t) noexcept { FreeLarge(p); }
  template <class U>
  bool operator==(const LargeAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace velmora
