#include "core/LargeMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace velmora {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
}

void* AllocLarge(size_t bytes) {
  if (bytes == 0) bytes = 1;
  void* p;
  // From half a huge page up: a sheet-table column of 65,535 strings is just under 2 MB.
  if (bytes >= kHugePage / 2) {
    const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    p = std::aligned_alloc(kHugePage, rounded);
    if (p) madvise(p, rounded, MADV_HUGEPAGE);  // advice only: failure changes nothing
  } else {
    p = std::malloc(bytes);
  }
  if (!p) throw std::bad_alloc();
  return p;
}

void FreeLarge(void* p) noexcept { std::free(p); }

}  // namespace velmora
