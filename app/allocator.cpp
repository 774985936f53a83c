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
// jemalloc reads this before the first allocation; the environment
// (MALLOC_CONF) still overrides it. The data segment (sbrk) is not used: the
// merge hook below relies on it, and is only installed when that holds.
// PAGINOR_NO_HUGE_EXTENTS=1 (any value but "" and "0") leaves jemalloc's own
// extent hooks in place, for diagnosis.
#include <jemalloc/jemalloc.h>
#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
// NOLINTNEXTLINE: the name and type are jemalloc's.
const char* malloc_conf = "thp:always,metadata_thp:always,narenas:1,dss:disabled";
}

namespace {

// A huge page only backs a 2 MiB range that is 2 MiB aligned and lies wholly
// inside one mapping. jemalloc maps each extent at whatever page the kernel
// hands out, in sizes that are not whole huge pages, so most of the heap
// straddled those boundaries and was faulted in 4 KiB at a time: about 1,700
// faults of a 100-page report. The arena's fresh extents are therefore cut,
// one after the other, from a single address range reserved on a 2 MiB
// boundary; adjacent extents fill whole huge pages between them. Purging,
// splitting and merging stay jemalloc's own. The range is only reserved:
// memory is used as it is touched, as with any other mapping. When the
// reservation cannot be had (a limit on address space) or is used up,
// extents come from jemalloc's own mappings as before.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kReservation = std::size_t{16} << 30;

extent_alloc_t* defaultAlloc = nullptr;
std::uintptr_t reservationEnd = 0;
std::atomic<std::uintptr_t> reservationNext{0};

void reserveRange() {
    void* raw = mmap(nullptr, kReservation + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = aligned + kReservation;
    if (start + kReservation + kHugePage > end)
        munmap(reinterpret_cast<void*>(end), start + kReservation + kHugePage - end);
    madvise(reinterpret_cast<void*>(aligned), kReservation, MADV_HUGEPAGE);
    reservationEnd = end;
    reservationNext.store(aligned, std::memory_order_relaxed);
}

// Takes size bytes at the given alignment from the reserved range, or null.
void* takeFromReservation(std::size_t size, std::size_t alignment) {
    std::uintptr_t next = reservationNext.load(std::memory_order_relaxed);
    for (;;) {
        if (next == 0) return nullptr;
        const std::uintptr_t start = (next + alignment - 1) & ~(alignment - 1);
        if (start < next || start > reservationEnd || reservationEnd - start < size) return nullptr;
        if (reservationNext.compare_exchange_weak(next, start + size, std::memory_order_relaxed)) {
            return reinterpret_cast<void*>(start);
        }
    }
}

void* allocExtent(extent_hooks_t* hooks, void* newAddr, std::size_t size, std::size_t alignment,
                  bool* zero, bool* commit, unsigned arenaIndex) {
    // An extent asked for at a given address is jemalloc's business as before.
    void* result = nullptr;
    if (newAddr == nullptr && (alignment & (alignment - 1)) == 0)
        result = takeFromReservation(size, alignment);
    if (result == nullptr)
        return defaultAlloc(hooks, newAddr, size, alignment, zero, commit, arenaIndex);
    *zero = true;
    *commit = true;
    return result;
}

// jemalloc's own merge hook first looks up the calling thread's allocator
// state. On a thread whose only use of the allocator so far was to free
// (the log writer frees the lines the conversion's thread queued; a worker
// may free what another thread made), that state is then completed from
// inside the merge, and completing it allocates while jemalloc holds the
// lock the allocation needs: the thread hangs for good. On this system the
// default hook always allows the merge when no extent comes from the data
// segment; so does this one, without the lookup, and it is installed only
// when the data segment is off (usesDataSegment). Leaving merges out instead
// (no merge hook) raised a 100-page report's peak memory by a sixth.
bool mergeExtents(extent_hooks_t* /*hooks*/, void* /*addrA*/, std::size_t /*sizeA*/,
                  void* /*addrB*/, std::size_t /*sizeB*/, bool /*committed*/,
                  unsigned /*arenaIndex*/) {
    return false;
}

// jemalloc's own hooks, with the allocation of fresh extents and the merge
// replaced.
extent_hooks_t alignedHooks;

// Whether jemalloc may take memory from the data segment (its "dss" setting
// is other than "disabled", as MALLOC_CONF can make it); true when unknown.
bool usesDataSegment() {
    const char* dss = nullptr;
    std::size_t length = sizeof(dss);
    if (mallctl("opt.dss", &dss, &length, nullptr, 0) != 0 || dss == nullptr) return true;
    return std::strcmp(dss, "disabled") != 0;
}

bool turnedOff() {
    const char* value = std::getenv("PAGINOR_NO_HUGE_EXTENTS");
    return value != nullptr && value[0] != 0 && std::strcmp(value, "0") != 0;
}

// Runs before main and before most static objects allocate; what the arena
// mapped before this point keeps its default placement.
__attribute__((constructor(101))) void installAlignedExtents() {
    if (turnedOff() || usesDataSegment()) return;
    extent_hooks_t* current = nullptr;
    std::size_t length = sizeof(current);
    if (mallctl("arena.0.extent_hooks", &current, &length, nullptr, 0) != 0 || current == nullptr)
        return;
    reserveRange();
    if (reservationNext.load(std::memory_order_relaxed) == 0) return;
    defaultAlloc = current->alloc;
    alignedHooks = *current;
    alignedHooks.alloc = allocExtent;
    alignedHooks.merge = mergeExtents;
    extent_hooks_t* ours = &alignedHooks;
    mallctl("arena.0.extent_hooks", nullptr, nullptr, &ours, sizeof(ours));
}

}  // namespace
