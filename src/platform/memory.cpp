#include "platform/memory.h"

#include <malloc.h>

namespace rv57 {

namespace {

// Blocks from this size on are mapped apart; smaller ones stay in the heap.
constexpr int kOwnPagesFrom = 128 * 1024;

}  // namespace

void ReturnLargeBlocksWhenFreed() {
#ifdef M_MMAP_THRESHOLD
    mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
#endif
}

}  // namespace rv57
