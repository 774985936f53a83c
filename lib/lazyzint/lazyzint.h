// zint, the barcode library, opened the first time a barcode is drawn.
//
// Most documents have no barcode; linking the library would load it (and
// libpng) into every process at start. It is opened with dlopen on first use
// and its functions are called through the table below.
#pragma once

#include <zint.h>

#include <string>

namespace lazyzint {

struct Library {
    zint_symbol* (*create)() = nullptr;
    void (*destroy)(zint_symbol* symbol) = nullptr;
    int (*encode)(zint_symbol* symbol, const unsigned char* source, int length) = nullptr;
    int (*bufferVector)(zint_symbol* symbol, int rotateAngle) = nullptr;
};

// The library, opened for the process on the first call (from any thread;
// later calls wait for the first and share its result). Null when it cannot
// be opened or lacks a function; why is then in openError().
const Library* library();
std::string openError();

}  // namespace lazyzint
