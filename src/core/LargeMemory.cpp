#include "core/LargeMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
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

void DiscardLargePages(void* start, size_t bytes) noexcept {
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace velmora
