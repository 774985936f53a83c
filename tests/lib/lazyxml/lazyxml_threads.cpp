/*
 * Checks that lazyxml::library loads the XML library only when first asked, that libxml2 functions
 * called through its table parse documents, that the table works again after cleanup, and that
 * threads asking at once get one shared table. rootAndAttribute drives a whole parse through the
 * table and frees what it made on both the success and the error path, so any test may run it
 * repeatedly.
 */
#include "lazyxml/lazyxml.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

bool libraryLoaded() {
    // RTLD_NOLOAD gives a handle only when the library is already in the process; the dlclose
    // drops the reference this lookup took.
    void* handle = dlopen(LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

// Parses the document through the table and gives its root's name and its
// first attribute's value ("" when something fails).
std::string rootAndAttribute(const lazyxml::Library& xml, std::string_view document) {
    xmlParserCtxtPtr context =
        xml.createMemoryParserCtxt(document.data(), static_cast<int>(document.size()));
    if (context == nullptr) return "";
    // No network access and no printed errors or warnings; a failure's text is still read from the
    // context below.
    xml.ctxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    std::string result;
    // A parse counts as good only with a zero return, the well-formed flag set, and a document
    // built.
    if (xml.parseDocument(context) == 0 && context->wellFormed && context->myDoc != nullptr) {
        const xmlNode* root = xml.docGetRootElement(context->myDoc);
        if (root != nullptr && root->properties != nullptr) {
            // The first attribute's children are its value nodes; passing 1 substitutes entities,
            // so "1&amp;2 &#x4E2D;" comes back as "1&2 中".
            xmlChar* value = xml.nodeListGetString(context->myDoc, root->properties->children, 1);
            result = std::string(reinterpret_cast<const char*>(root->name)) + "=" +
                     reinterpret_cast<const char*>(value);
            xml.free(value);
        }
    } else {
        const xmlError* error = xml.ctxtGetLastError(context);
        result = std::string("error: ") + (error != nullptr ? error->message : "?");
    }
    // The document is freed whenever one is present, on the error path as well, before the context
    // itself.
    if (context->myDoc != nullptr) xml.freeDoc(context->myDoc);
    xml.freeParserCtxt(context);
    return result;
}

// This program does not link the library: it is only loaded once asked for.
TEST(LazyXml, TheLibraryIsLoadedOnFirstUseOnly) {
    // Once the library is already loaded, this test can no longer show that loading waits for the
    // first request.
    if (libraryLoaded()) GTEST_SKIP() << "an earlier test in this process opened the library";
    const lazyxml::Library* xml = lazyxml::library();
    ASSERT_NE(xml, nullptr) << lazyxml::openError();
    EXPECT_TRUE(libraryLoaded());
    EXPECT_EQ(lazyxml::openError(), "");
}

TEST(LazyXml, ParsesThroughTheTable) {
    const lazyxml::Library* xml = lazyxml::library();
    ASSERT_NE(xml, nullptr) << lazyxml::openError();
    EXPECT_EQ(rootAndAttribute(*xml, "<svg width=\"1&amp;2 &#x4E2D;\"/>"), "svg=1&2 中");
    // An unclosed element fails the parse, so the result starts with "error: ".
    EXPECT_EQ(rootAndAttribute(*xml, "<svg width=\"1\">").rfind("error: ", 0), 0U);
}

// A run cleans the library up at its end; the next run in the same process
// uses it again.
TEST(LazyXml, CleanedUpLibraryWorksAgain) {
    ASSERT_NE(lazyxml::library(), nullptr) << lazyxml::openError();
    // After cleanup, library() must still return a table whose parse works.
    lazyxml::cleanup();
    const lazyxml::Library* xml = lazyxml::library();
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(rootAndAttribute(*xml, "<a b=\"c\"/>"), "a=c");
    lazyxml::cleanup();
}

TEST(LazyXml, ThreadsThatAskAtOnceShareOneLibrary) {
    std::vector<const lazyxml::Library*> seen(8, nullptr);
    std::vector<std::string> parsed(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            seen[i] = lazyxml::library();
            if (seen[i] != nullptr) {
                // Each thread parses its own number, so a wrong result would show threads mixing
                // their parses.
                parsed[i] = rootAndAttribute(*seen[i], "<p n=\"" + std::to_string(i) + "\"/>");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NE(seen[i], nullptr);
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(parsed[i], "p=" + std::to_string(i));
    }
}

}  // namespace
