// The converter's memory allocator in release builds: jemalloc, linked into
// the executable, so that every malloc in the process (ours, libxml2's,
// HarfBuzz's) is jemalloc's. A run allocates millions of small objects and
// touches tens of megabytes once; jemalloc's thread caches make the small
// allocations cheap, and transparent huge pages (2 MiB, where the system
// offers them) cut the page faults of that first touch, which are a large
// share of a run on virtual machines. One arena: the few writer threads
// share it through their caches, and an arena per thread, each growing in
// 2 MiB pages, would raise the peak memory for nothing.
//
// The heap takes address space only as it grows, as jemalloc maps it: a
// user's limit on address space (ulimit -v) needs to cover what a run uses,
// nothing more.
//
// jemalloc reads this before the first allocation; the environment
// (MALLOC_CONF) still overrides it.
#include <jemalloc/jemalloc.h>

extern "C" {
// NOLINTNEXTLINE: the name and type are jemalloc's.
const char* malloc_conf = "thp:always,metadata_thp:always,narenas:1";
}
