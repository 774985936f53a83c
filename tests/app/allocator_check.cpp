// Checks the release binary's allocator set-up (app/allocator.cpp with
// jemalloc), which the sanitizer builds of the tests cannot link: a thread
// whose only use of the allocator is to free what another thread made (as
// the log writer does) must not hang when the freeing returns memory to the
// arena, and every block comes back usable. Exits 0 when all is well; a hang
// is caught by the caller's time limit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main() {
    for (int round = 0; round < 20; ++round) {
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 20000; ++i) {
            const size_t size = 16 + static_cast<size_t>(i % 7) * 48;
            auto* block = static_cast<unsigned char*>(std::malloc(size));
            if (block == nullptr) return 1;
            std::memset(block, i & 0xFF, size);
            blocks.push_back(block);
        }
        for (int i = 0; i < 50; ++i) {
            auto* block = static_cast<unsigned char*>(std::malloc(100000 + i * 4096));
            if (block == nullptr) return 1;
            block[0] = 1;
            blocks.push_back(block);
        }
        std::thread freer([&blocks] {
            for (unsigned char* block : blocks) std::free(block);
        });
        freer.join();
    }
    std::puts("allocator_check: passed");
    return 0;
}
