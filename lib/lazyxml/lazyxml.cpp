#include "lazyxml/lazyxml.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace lazyxml {
namespace {

// The library's run-time name (its ABI version is in the name).
constexpr const char* LIBRARY_NAME = "libxml2.so.2";

std::once_flag opened;
std::atomic<const Library*> loaded{nullptr};
std::string failure;  // written once, before `opened` is set
void (*initParser)() = nullptr;
void (*cleanupParser)() = nullptr;
// The library's xmlFree: a variable that holds its deallocator.
xmlFreeFunc* freeVariable = nullptr;

void freeThroughLibrary(void* memory) {
    (*freeVariable)(memory);
}

template <typename Function>
bool bind(void* handle, const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(dlsym(handle, name));
    if (function == nullptr) failure = std::string(LIBRARY_NAME) + " has no " + name;
    return function != nullptr;
}

void open() {
    // Kept open for the life of the process: documents may be parsed on any thread.
    void* handle = dlopen(LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        failure = std::string("cannot open ") + LIBRARY_NAME + ": " + (why != nullptr ? why : "");
        return;
    }
    static Library library;
    const bool complete =
        bind(handle, "xmlInitParser", initParser) &&
        bind(handle, "xmlCleanupParser", cleanupParser) &&
        bind(handle, "xmlCreateMemoryParserCtxt", library.createMemoryParserCtxt) &&
        bind(handle, "xmlCtxtUseOptions", library.ctxtUseOptions) &&
        bind(handle, "xmlParseDocument", library.parseDocument) &&
        bind(handle, "xmlCtxtGetLastError", library.ctxtGetLastError) &&
        bind(handle, "xmlDocGetRootElement", library.docGetRootElement) &&
        bind(handle, "xmlFreeDoc", library.freeDoc) &&
        bind(handle, "xmlFreeParserCtxt", library.freeParserCtxt) &&
        bind(handle, "xmlNodeListGetString", library.nodeListGetString) &&
        bind(handle, "xmlValidateNCName", library.validateNCName) &&
        bind(handle, "xmlFree", freeVariable);
    if (!complete) {
        cleanupParser = nullptr;
        return;
    }
    library.free = freeThroughLibrary;
    loaded.store(&library, std::memory_order_release);
}

}  // namespace

const Library* library() {
    std::call_once(opened, open);
    const Library* result = loaded.load(std::memory_order_acquire);
    // Sets up the library's global tables unless they are (it takes the
    // library's own lock, and returns at once when they are): also after a
    // cleanup, for the next run in the same process.
    if (result != nullptr) initParser();
    return result;
}

std::string openError() {
    std::call_once(opened, open);
    return failure;
}

void cleanup() {
    if (loaded.load(std::memory_order_acquire) != nullptr && cleanupParser != nullptr) {
        cleanupParser();
    }
}

}  // namespace lazyxml
