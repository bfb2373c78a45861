// Large buffers of the workbook reader (the file image, the cell store, the key pool). On a
// machine whose kernel backs memory with huge pages only on request, each buffer of 2 MB or
// more is aligned to and advised for huge pages: filling a 30 MB workbook then costs a few
// dozen page faults instead of tens of thousands. Contents are not initialised.
#pragma once

#include <cstddef>
#include <memory>

namespace velmora::xls {

void* AllocLarge(size_t bytes);
void FreeLarge(void* p) noexcept;

struct LargeDeleter {
  void operator()(void* p) const noexcept { FreeLarge(p); }
};
template <class T>
using LargeBuffer = std::unique_ptr<T[], LargeDeleter>;

template <class T>
LargeBuffer<T> MakeLargeBuffer(size_t count) {
  return LargeBuffer<T>(static_cast<T*>(AllocLarge(count * sizeof(T))));
}

}  // namespace velmora::xls
