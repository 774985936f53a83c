/*
 * Exercises lazylib::Opener, which opens a shared library when its table is first asked for, runs
 * a bind function to fill a table of function pointers, and then hands out that table or a text
 * saying why it cannot. The bind functions count their calls in a shared counter, and the fixture
 * clears that counter and the open-failure record before each test. This lets the tests show that
 * opening and binding happen at most once, however often and from however many threads the table
 * is asked for. The cases are an absent library, a missing function, a table the bind function
 * refuses, several threads at once, and binding by declared names.
 */
#include "lazylib/lazylib.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* ZLIB = "libz.so.1";
// A name the loader is not expected to find, so opening it fails.
constexpr const char* ABSENT = "libpaginor-absent.so.7";

// Table filled by the bind functions below; missing is the slot that a name absent from zlib is
// bound into.
struct Zlib {
    const char* (*version)() = nullptr;
    int (*missing)() = nullptr;
};

std::atomic<int> binds{0};
std::atomic<int> openFailures{0};
std::string lastOpenFailure;

// bind stores the symbol into the pointer and returns whether it was found.
bool bindVersion(lazylib::Binder& bind, Zlib& zlib) {
    ++binds;
    return bind("zlibVersion", zlib.version);
}

bool bindMissing(lazylib::Binder& bind, Zlib& zlib) {
    ++binds;
    // Binding stops at the first miss: what follows is not looked up.
    return bind("zlibVersion", zlib.version) && bind("paginor_no_such_function", zlib.missing) &&
           bind("zlibCompileFlags", zlib.missing);
}

// Every function there, yet refused, as a library whose set-up failed.
bool bindRefused(lazylib::Binder& bind, Zlib& zlib) {
    ++binds;
    // The lookup succeeds, but returning false tells the opener to refuse the table.
    return !bind("zlibVersion", zlib.version);
}

// Receives the loader's reason; the tests check it is called once even when the table is asked for
// several times.
void countOpenFailure(const std::string& reason) {
    ++openFailures;
    lastOpenFailure = reason;
}

class Opener : public ::testing::Test {
  protected:
    void SetUp() override {
        binds = 0;
        openFailures = 0;
        lastOpenFailure.clear();
    }
};

TEST_F(Opener, ALibraryThatCannotBeOpenedGivesNoTableAndTheLoadersReason) {
    lazylib::Opener<Zlib> opener(ABSENT, bindVersion, countOpenFailure);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(opener.table(), nullptr);
        // A failed open is remembered: each of the three calls gives the same "cannot open <name>:
        // <reason>" text, the callback runs once, and the bind function never runs.
        EXPECT_EQ(opener.failure(), std::string("cannot open ") + ABSENT + ": " + lastOpenFailure);
    }
    EXPECT_NE(lastOpenFailure.find(ABSENT), std::string::npos) << lastOpenFailure;
    EXPECT_EQ(openFailures, 1);
    EXPECT_EQ(binds, 0);
    EXPECT_EQ(opener.tableIfOpened(), nullptr);
}

TEST_F(Opener, AMissingFunctionGivesNoTableAndNamesIt) {
    lazylib::Opener<Zlib> opener(ZLIB, bindMissing, countOpenFailure);
    for (int i = 0; i < 3; ++i) {
        // A missing symbol is reported as "<library> has no <symbol>" and is not an open failure,
        // so countOpenFailure is not called.
        EXPECT_EQ(opener.failure(), "libz.so.1 has no paginor_no_such_function");
        EXPECT_EQ(opener.table(), nullptr);
    }
    EXPECT_EQ(binds, 1);
    EXPECT_EQ(openFailures, 0);
    EXPECT_EQ(opener.tableIfOpened(), nullptr);
}

TEST_F(Opener, ATableTheBindFunctionRefusesIsNotHandedOut) {
    lazylib::Opener<Zlib> opener(ZLIB, bindRefused);
    EXPECT_EQ(opener.table(), nullptr);
    // A refusal gives no table and an empty failure text, since no name is to blame.
    EXPECT_EQ(opener.failure(), "");
    EXPECT_EQ(binds, 1);
}

// Opened by whichever thread comes first; the others wait for it and all
// share the one table, bound once.
TEST_F(Opener, ThreadsThatAskAtOnceShareOneTable) {
    lazylib::Opener<Zlib> opener(ZLIB, bindVersion, countOpenFailure);
    // tableIfOpened never opens the library, so it is null before the first table() call.
    EXPECT_EQ(opener.tableIfOpened(), nullptr);
    std::vector<const Zlib*> seen(8, nullptr);
    std::vector<std::string> versions(seen.size());
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            seen[i] = opener.table();
            if (seen[i] != nullptr) versions[i] = seen[i]->version();
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    ASSERT_NE(seen[0], nullptr) << opener.failure();
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(versions[i].substr(0, 2), "1.") << versions[i];
    }
    // One bind call across eight threads shows the opening ran once and the others waited for it.
    EXPECT_EQ(binds, 1);
    EXPECT_EQ(openFailures, 0);
    EXPECT_EQ(opener.failure(), "");
    EXPECT_EQ(opener.tableIfOpened(), seen[0]);
}

// A table declared from the library's own header and bound by the declared
// names: a member of another type would not compile.
struct DeclaredZlib {
    // Member types come from the header's declarations, so LAZYLIB_BIND can match the bound symbol
    // against them.
    decltype(&zlibVersion) version = nullptr;
    decltype(&crc32) crc = nullptr;
};

bool bindDeclared(lazylib::Binder& bind, DeclaredZlib& zlib) {
    return LAZYLIB_BIND(bind, zlib.version, zlibVersion) && LAZYLIB_BIND(bind, zlib.crc, crc32);
}

TEST(LazylibBind, BindsByTheDeclaredNameAndType) {
    lazylib::Opener<DeclaredZlib> opener(ZLIB, bindDeclared);
    const DeclaredZlib* zlib = opener.table();
    ASSERT_NE(zlib, nullptr) << opener.failure();
    EXPECT_EQ(std::string(zlib->version()).substr(0, 2), std::string(ZLIB_VERSION).substr(0, 2));
    const unsigned char text[] = "123456789";
    EXPECT_EQ(zlib->crc(0, text, 9), 0xCBF43926UL);  // the check value of CRC-32
}

}  // namespace
