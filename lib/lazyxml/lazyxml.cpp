#include "lazyxml/lazyxml.h"

#include "lazylib/lazylib.h"

namespace lazyxml {
namespace {

// Bound with the table, and published with it.
void (*initParser)() = nullptr;
void (*cleanupParser)() = nullptr;
// The library's xmlFree: a variable that holds its deallocator.
xmlFreeFunc* freeVariable = nullptr;

void freeThroughLibrary(void* memory) {
    (*freeVariable)(memory);
}

bool bindLibrary(lazylib::Binder& bind, Library& library) {
    const bool complete =
        bind("xmlInitParser", initParser) && bind("xmlCleanupParser", cleanupParser) &&
        bind("xmlCreateMemoryParserCtxt", library.createMemoryParserCtxt) &&
        bind("xmlCtxtUseOptions", library.ctxtUseOptions) &&
        bind("xmlParseDocument", library.parseDocument) &&
        bind("xmlCtxtGetLastError", library.ctxtGetLastError) &&
        bind("xmlDocGetRootElement", library.docGetRootElement) &&
        bind("xmlFreeDoc", library.freeDoc) && bind("xmlFreeParserCtxt", library.freeParserCtxt) &&
        bind("xmlNodeListGetString", library.nodeListGetString) &&
        bind("xmlValidateNCName", library.validateNCName) && bind("xmlFree", freeVariable);
    if (!complete) {
        cleanupParser = nullptr;
        return false;
    }
    library.free = freeThroughLibrary;
    return true;
}

// Opened by its run-time name (the ABI version is in it), and kept open for
// the life of the process: documents may be parsed on any thread.
lazylib::Opener<Library> opener("libxml2.so.2", bindLibrary);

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
