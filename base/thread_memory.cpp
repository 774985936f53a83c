#include "base/thread_memory.h"

#include <cstdlib>

void readyThreadAllocator() {
    // Through a volatile pointer, so that the pair is not optimised away.
    void* volatile block = std::malloc(1);
    std::free(block);
}
