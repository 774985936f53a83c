#include "lazyzint/lazyzint.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

bool libraryLoaded() {
    void* handle = dlopen("libzint.so.2.11", RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

// Encodes the text as a QR code and lays it out as vectors through the
// table: "" and the symbol's width, or zint's error text.
std::string encode(const lazyzint::Library& zint, const std::string& text, float* width) {
    zint_symbol* symbol = zint.create();
    if (symbol == nullptr) return "no symbol";
    symbol->symbology = BARCODE_QRCODE;
    std::string error;
    const int encoded =
        zint.encode(symbol, reinterpret_cast<const unsigned char*>(text.c_str()), 0);
    if (encoded >= ZINT_ERROR || zint.bufferVector(symbol, 0) >= ZINT_ERROR) {
        error = symbol->errtxt;
    } else if (symbol->vector == nullptr) {
        error = "no vectors";
    } else {
        *width = symbol->vector->width;
    }
    zint.destroy(symbol);
    return error;
}

// This program does not link the library: it is only loaded once asked for.
TEST(LazyZint, TheLibraryIsLoadedOnFirstUseOnly) {
    if (libraryLoaded()) GTEST_SKIP() << "an earlier test in this process opened the library";
    const lazyzint::Library* zint = lazyzint::library();
    ASSERT_NE(zint, nullptr) << lazyzint::openError();
    EXPECT_TRUE(libraryLoaded());
    EXPECT_EQ(lazyzint::openError(), "");
}

TEST(LazyZint, EncodesAndRefusesThroughTheTable) {
    const lazyzint::Library* zint = lazyzint::library();
    ASSERT_NE(zint, nullptr) << lazyzint::openError();
    float width = 0;
    EXPECT_EQ(encode(*zint, "PO-2026-1187", &width), "");
    EXPECT_GT(width, 0);
    EXPECT_NE(encode(*zint, "", &width).find("No input data"), std::string::npos);
}

// Barcodes are drawn by the render walk, one thread, but nothing in the
// table may assume it: threads that ask at once share one library.
TEST(LazyZint, ThreadsThatAskAtOnceShareOneLibrary) {
    std::vector<const lazyzint::Library*> seen(8, nullptr);
    std::vector<float> widths(8, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            seen[i] = lazyzint::library();
            if (seen[i] != nullptr) encode(*seen[i], "item " + std::to_string(i), &widths[i]);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NE(seen[i], nullptr);
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_GT(widths[i], 0);
    }
}

}  // namespace
