// release frees a value without allocating, so that it can free data while
// memory has run out; the library's own destructor allocates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "jsonhook/json.h"

namespace {
thread_local size_t allocations = 0;
}  // namespace

// Every allocation of the test binary counted, on the thread that makes it.
void* operator new(size_t size) {
    ++allocations;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t /*size*/) noexcept {
    std::free(block);
}

namespace {

// An object of arrays of objects, three levels of containers under the top.
template <class Json>
Json nestedData() {
    Json data = Json::object();
    for (int row = 0; row < 50; ++row) {
        Json cells = Json::array();
        for (int cell = 0; cell < 4; ++cell) {
            cells.push_back(Json{{"text", std::string(40, 'a' + cell)}, {"tags", {1, 2, 3}}});
        }
        data["row" + std::to_string(row)] = std::move(cells);
    }
    return data;
}

template <class Json>
size_t allocationsToDestroy() {
    auto* data = new Json(nestedData<Json>());
    const size_t before = allocations;
    delete data;
    return allocations - before;
}

template <class Json>
size_t allocationsToRelease() {
    auto* data = new Json(nestedData<Json>());
    const size_t before = allocations;
    jsonhook::release(*data);
    EXPECT_TRUE(data->is_object());
    EXPECT_TRUE(data->empty());
    delete data;
    return allocations - before;
}

TEST(JsonRelease, FreesNestedValuesWithoutAllocating) {
    EXPECT_GT(allocationsToDestroy<nlohmann::json>(), 0u);
    EXPECT_GT(allocationsToDestroy<jsonhook::OrderedJson>(), 0u);
    EXPECT_EQ(allocationsToRelease<nlohmann::json>(), 0u);
    EXPECT_EQ(allocationsToRelease<jsonhook::OrderedJson>(), 0u);
}

TEST(JsonRelease, AtTheEndOfAScopeAndOnAnException) {
    jsonhook::OrderedJson kept = nestedData<jsonhook::OrderedJson>();
    try {
        const jsonhook::ReleaseAtEnd<jsonhook::OrderedJson> released(kept);
        throw std::runtime_error("out");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(kept.empty());
}

}  // namespace
