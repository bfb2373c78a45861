#include "core/LargeMemory.h"

#include <cstddef>
#include <new>

#include "core/Platform.h"

namespace velmora {

void* AllocLarge(size_t bytes) {
  if (bytes == 0) bytes = 1;
  void* p;
  // From half a large page up: a sheet-table column of 65,535 strings is just under 2 MB.
  if (bytes >= platform::kLargePageSize / 2) {
    const size_t rounded = (bytes + platform::kLargePageSize - 1) & ~(platform::kLargePageSize - 1);
    p = platform::AllocateAligned(platform::kLargePageSize, rounded);
    if (p) platform::AdviseLargePages(p, rounded);
  } else {
    p = platform::AllocateAligned(alignof(std::max_align_t), bytes);
  }
  if (!p) throw std::bad_alloc();
  return p;
}

void FreeLarge(void* p) noexcept { platform::FreeAligned(p); }

}  // namespace velmora
