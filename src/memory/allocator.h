#pragma once

// The allocator's settings for the whole process, made once at start-up (Startup::prepareEnvironment).
namespace Allocator {

// The allocator raises the size from which it maps a block on its own each time a mapped block is freed:
// after the first large text let go, the copies a visit to another tab makes (the page's text, the edits
// read back) come from the heap instead, are scattered through it with small blocks between them, and a
// trim cannot give them back. A fixed size keeps every large block mapped, so that it goes back to the
// system when freed.
void keepLargeBlocksMapped();

// The size from which every block is mapped.
inline constexpr int kMappedBlockBytes = 256 * 1024;

} // namespace Allocator
