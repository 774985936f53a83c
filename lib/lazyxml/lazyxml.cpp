#include "lazyxml/lazyxml.h"

#include "lazylib/lazylib.h"

namespace lazyxml {
namespace {

// Bound with the table, and published with it.
decltype(&xmlInitParser) initParser = nullptr;
decltype(&xmlCleanupParser) cleanupParser = nullptr;
// The library's xmlFree: a variable that holds its deallocator.
decltype(&xmlFree) freeVariable = nullptr;

void freeThroughLibrary(void* memory) {
    (*freeVariable)(memory);
}

bool bindLibrary(lazylib::Binder& bind, Library& library) {
    const bool complete =
        LAZYLIB_BIND(bind, initParser, xmlInitParser) &&
        LAZYLIB_BIND(bind, cleanupParser, xmlCleanupParser) &&
        LAZYLIB_BIND(bind, library.createMemoryParserCtxt, xmlCreateMemoryParserCtxt) &&
        LAZYLIB_BIND(bind, library.ctxtUseOptions, xmlCtxtUseOptions) &&
        LAZYLIB_BIND(bind, library.parseDocument, xmlParseDocument) &&
        LAZYLIB_BIND(bind, library.ctxtGetLastError, xmlCtxtGetLastError) &&
        LAZYLIB_BIND(bind, library.docGetRootElement, xmlDocGetRootElement) &&
        LAZYLIB_BIND(bind, library.freeDoc, xmlFreeDoc) &&
        LAZYLIB_BIND(bind, library.freeParserCtxt, xmlFreeParserCtxt) &&
        LAZYLIB_BIND(bind, library.nodeListGetString, xmlNodeListGetString) &&
        LAZYLIB_BIND(bind, freeVariable, xmlFree);
    if (!complete) {
        cleanupParser = nullptr;
        return false;
    }
    library.free = freeThroughLibrary;
    return true;
}

// Opened by the run-time name of the library the build found (the ABI
// version is in it), and kept open for
// the life of the process: documents may be parsed on any thread.
lazylib::Opener<Library> opener(LIBRARY_FILE, bindLibrary);

}  // namespace

const Library* library() {
    const Library* result = opener.table();
    // Sets up the library's global tables unless they are (it takes the
    // library's own lock, and returns at once when they are): also after a
    // cleanup, for the next run in the same process.
    if (result != nullptr) initParser();
    return result;
}

std::string openError() {
    return opener.failure();
}

void cleanup() {
    if (opener.tableIfOpened() != nullptr && cleanupParser != nullptr) cleanupParser();
}

}  // namespace lazyxml
