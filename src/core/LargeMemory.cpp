/*
 * Serves large buffers from the platform's aligned allocator and page-aligned blocks straight from
 * anonymous mappings. Requests of half a large page or more are rounded to whole large pages and
 * advised for them. AllocLarge blocks go back through FreeLarge, and AllocAlignedBlock blocks
 * through FreeAlignedBlock with the same byte count. DiscardLargePages returns the whole pages
 * inside a range to the system.
 */
#include "core/LargeMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/Platform.h"

namespace velmora {

// Small blocks get max_align_t alignment; large ones are rounded up to whole 2 MiB pages, e.g. 3
// MiB becomes (3 MiB + 2 MiB − 1) & ~(2 MiB − 1) = 4 MiB.
void* AllocLarge(size_t bytes) {
  // A zero request still gets a real block that FreeLarge can release.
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

// Anonymous mappings read as zeros, which gives the zero fill. With 4096-byte pages, 5000 bytes
// become 8192.
void* AllocAlignedBlock(size_t bytes, size_t alignment) {
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  bytes = (bytes + page - 1) & ~(page - 1);
  // Mapped with room to spare, then trimmed to the aligned part: nothing of the address space is
  // held beyond the block itself, whatever the alignment.
  const size_t span = bytes + alignment;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  // Because mmap returns a page-aligned start and the alignment is a multiple of the page, both
  // trimmed pieces are whole pages.
  const uintptr_t aligned = (start + alignment - 1) & ~(uintptr_t{alignment} - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const uintptr_t end = aligned + bytes;
  if (start + span > end) ::munmap(reinterpret_cast<void*>(end), start + span - end);
  if (bytes >= platform::kLargePageSize / 2)
    platform::AdviseLargePages(reinterpret_cast<void*>(aligned), bytes);
  return reinterpret_cast<void*>(aligned);
}

// Rounds `bytes` the same way as AllocAlignedBlock, so passing the allocated count unmaps exactly
// the block.
void FreeAlignedBlock(void* p, size_t bytes) noexcept {
  if (!p) return;
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  ::munmap(p, (bytes + page - 1) & ~(page - 1));
}

// The start is rounded up and the end rounded down, so partial pages at either edge keep their
// contents. With start 0x1100, 0x3000 bytes and 0x1000-byte pages, only 0x2000–0x4000 is
// discarded.
void DiscardLargePages(void* start, size_t bytes) noexcept {
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace velmora
