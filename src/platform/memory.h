#pragma once
// How the program's memory goes back to the system.

namespace rv57 {

// Large blocks (skin pictures, a dialog's pictures) are given their own pages, which go back to
// the system the moment they are freed. The allocator would otherwise raise this threshold
// after the first large block is freed and keep later ones in its heap after their window
// closes.
void ReturnLargeBlocksWhenFreed();

}  // namespace rv57
