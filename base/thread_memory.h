// A thread's share of the memory allocator, made before it is needed.
#pragma once

// The release allocator (jemalloc) gives each thread a cache of its own,
// made on the thread's first allocation or free; when memory has run out at
// that moment, the next allocation on the thread reads the cache that could
// not be made and the process crashes. A thread that may first allocate late
// in a run (a worker, a loader thread, the log writer) calls this as it
// starts, while memory is still there, so that running out later fails an
// allocation cleanly instead.
void readyThreadAllocator();
