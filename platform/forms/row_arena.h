#pragma once
// Room for packed rows, taken in blocks that never move: a row written once
// stays where it is until the arena is cleared.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace platform::forms {

class RowArena {
 public:
  // Blocks begin at `first` bytes and double up to `largest`; a row larger
  // than the next block gets a block of its own size.
  RowArena(std::size_t first, std::size_t largest) : first_(first), largest_(largest) {}

  // `bytes` of room, left as they come: a page is touched only when a row
  // is written to it.
  char* room(std::size_t bytes) {
    if (bytes > free_left_) {
      next_block_ = std::clamp(2 * next_block_, first_, largest_);
      const std::size_t block = std::max(bytes, next_block_);
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(block));
      free_ = blocks_.back().get();
      free_left_ = block;
    }
    char* at = free_;
    free_ += bytes;
    free_left_ -= bytes;
    return at;
  }

  // Gives every block back; the rows written to them are gone.
  void clear() {
    blocks_.clear();
    free_ = nullptr;
    free_left_ = next_block_ = 0;
  }

 private:
  std::size_t first_;
  std::size_t largest_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t free_left_ = 0;
  std::size_t next_block_ = 0;
};

}  // namespace platform::forms
