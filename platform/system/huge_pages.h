#pragma once
// Large buffers that are filled right after they are made (a list file read
// whole, the cells and names of a long list). Touched a page at a time, each
// 4 KiB page costs a fault, and on a busy or virtual machine tens of MB of
// them cost more than the reading itself; backed by huge pages, a 2 MiB page
// costs one. Only a hint: without huge pages the buffer works as before.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace platform::system {

inline void prefer_huge_pages(const void* data, std::size_t bytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto from = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (from + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (from + bytes) & ~(kHugePage - 1);
  if (data == nullptr || end <= begin) return;
  (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Room for `count` items in `v`, the room backed by huge pages when large.
template <class Vector>
void reserve_in_huge_pages(Vector& v, std::size_t count) {
  v.reserve(count);
  prefer_huge_pages(v.data(), v.capacity() * sizeof(typename Vector::value_type));
}

}  // namespace platform::system
