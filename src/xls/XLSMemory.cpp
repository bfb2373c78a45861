/*
 * Allocates uninitialised buffers and aligns requests of 2 MB or more to huge pages. A zero-byte
 * request still returns a real block, and a failed allocation throws.
 */
#include "xls/XLSMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace velmora::xls {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
}

void* AllocLarge(size_t bytes) {
  if (bytes == 0) bytes = 1;
  void* p;
  if (bytes >= kHugePage) {
    // aligned_alloc needs a size that is a multiple of the alignment, so 3 MB rounds up to 4 MB.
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

}  // namespace velmora::xls
