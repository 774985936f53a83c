// libxml2, opened the first time something needs it.
//
// Linking the library loads it and ICU, its largest dependency, into every
// process, and setting them up adds about 2 MiB to the peak memory of a
// program that converts documents. Most documents parse no XML at all, so
// the library is opened with dlopen on first use and its functions are
// called through the table below, each declared as the library's header
// declares it.
#pragma once

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <string>

namespace lazyxml {

// Each member has the type of the library's own declaration.
struct Library {
    decltype(&xmlCreateMemoryParserCtxt) createMemoryParserCtxt = nullptr;
    decltype(&xmlCtxtUseOptions) ctxtUseOptions = nullptr;
    decltype(&xmlParseDocument) parseDocument = nullptr;
    decltype(&xmlCtxtGetLastError) ctxtGetLastError = nullptr;
    decltype(&xmlDocGetRootElement) docGetRootElement = nullptr;
    decltype(&xmlFreeDoc) freeDoc = nullptr;
    decltype(&xmlFreeParserCtxt) freeParserCtxt = nullptr;
    decltype(&xmlNodeListGetString) nodeListGetString = nullptr;
    // Frees what the library's functions return (its xmlFree).
    void (*free)(void* memory) = nullptr;
};

// The library, opened for the process on the first call and initialised
// (from any thread; later calls wait for the first and share its result).
// Null when it cannot be opened or lacks a function; why is then in
// openError().
const Library* library();
std::string openError();

// Frees the library's global state if it was ever opened (the end of a run:
// no thread uses it any more; the next library() sets it up again). Safe to
// call when it never was.
void cleanup();

}  // namespace lazyxml
