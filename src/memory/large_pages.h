#pragma once

#include <cstddef>

// Asks the system to back a large block with large memory pages. A document-sized buffer is otherwise
// faulted in one 4 KB page at a time as it is first written, and on a large document that costs more than
// the work done in it (several times more on a virtual machine); with the advice it is a few faults per
// buffer. Only the whole large pages inside the block are advised; a block of less than one is left as it is.
void preferLargePages(void *data, std::size_t bytes);
