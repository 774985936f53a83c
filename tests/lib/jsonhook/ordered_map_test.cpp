// The indexed ordered object answers as the JSON library's own ordered
// object (which scans its members) does: the same members in the same order,
// the same value for every key, duplicate keys included, before and after the
// object grows past the size where it starts to index its keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jsonhook/json.h"

namespace {

using Indexed = jsonhook::OrderedJson;
using Scanned = nlohmann::ordered_json;

constexpr size_t INDEX_FROM = jsonhook::OrderedMap<std::string, int>::INDEX_FROM;

// An object text of n members "k0".."k<n-1>", where every fifth member
// repeats the key of the member three places before it, with a value of its own.
std::string objectText(size_t n) {
    std::string text = "{";
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) text += ",";
        const size_t key = i % 5 == 4 ? i - 3 : i;
        text += "\"k" + std::to_string(key) + "\":[" + std::to_string(i) + "]";
    }
    return text + "}";
}

// Every key the scanning object holds, and a few it does not, give the same
// answer from both; the members are the same, in the same order.
void expectSameObject(const Indexed& indexed, const Scanned& scanned) {
    ASSERT_EQ(indexed.dump(), scanned.dump());
    ASSERT_EQ(indexed.size(), scanned.size());
    for (const auto& [key, value] : scanned.items()) {
        ASSERT_TRUE(indexed.contains(key)) << key;
        EXPECT_EQ(indexed.at(key).dump(), value.dump()) << key;
        EXPECT_EQ(indexed.find(key).key(), key);
        EXPECT_EQ(indexed.count(key), 1u);
    }
    for (const char* absent : {"", "k", "missing", "k-1", "K1"}) {
        EXPECT_FALSE(indexed.contains(absent)) << absent;
        EXPECT_EQ(indexed.find(absent), indexed.end());
    }
}

class OrderedObjectSize : public ::testing::TestWithParam<size_t> {};

TEST_P(OrderedObjectSize, ParsedWithDuplicateKeysAnswersAsTheScanningObject) {
    const std::string text = objectText(GetParam());
    const Indexed indexed = Indexed::parse(text);
    const Scanned scanned = Scanned::parse(text);
    expectSameObject(indexed, scanned);
    // A duplicate key keeps its first place and takes the last value.
    if (GetParam() >= 5) {
        EXPECT_EQ(indexed.begin().key(), "k0");
        EXPECT_EQ(indexed.at("k1"), Indexed::parse("[4]"));
    }
}

TEST_P(OrderedObjectSize, ChangedAnswersAsTheScanningObject) {
    const std::string text = objectText(GetParam());
    Indexed indexed = Indexed::parse(text);
    Scanned scanned = Scanned::parse(text);
    const auto both = [&](auto change) {
        change(indexed);
        change(scanned);
        expectSameObject(indexed, scanned);
    };
    both([](auto& json) { json["added"] = 1; });
    both([](auto& json) { json["k0"] = "replaced"; });
    both([](auto& json) { json.erase("k1"); });
    both([](auto& json) { json.erase(json.begin()); });
    both([](auto& json) { json.erase("missing"); });
    // Grown member by member well past the size where the index starts.
    both([](auto& json) {
        for (int i = 0; i < 40; ++i) json["n" + std::to_string(i)] = i;
    });
    both([](auto& json) { json.erase("n3"); });
    both([](auto& json) {
        using Json = std::decay_t<decltype(json)>;
        const Json more = Json::parse(R"({"k2": "not taken", "more": true})");
        json.insert(more.begin(), more.end());
    });
    both([](auto& json) {
        using Json = std::decay_t<decltype(json)>;
        json.update(Json::parse(R"({"k2": "updated", "update": null})"));
    });
    // A copy is changed on its own.
    Indexed copy = indexed;
    copy["only in the copy"] = 1;
    copy.erase("added");
    EXPECT_TRUE(copy.contains("only in the copy"));
    EXPECT_FALSE(indexed.contains("only in the copy"));
    expectSameObject(indexed, scanned);
    both([](auto& json) { json.clear(); });
    both([](auto& json) { json["after clearing"] = 1; });
}

INSTANTIATE_TEST_SUITE_P(Sizes, OrderedObjectSize,
                         ::testing::Values(0, 1, 5, INDEX_FROM - 1, INDEX_FROM, INDEX_FROM + 1,
                                           4 * INDEX_FROM + 3, 5000));

TEST(OrderedObject, ComparesMemberByMemberInOrder) {
    const char* const texts[] = {R"({"a":1,"b":2})", R"({"b":2,"a":1})", R"({"a":1,"b":3})",
                                 R"({"a":1})"};
    for (const char* left : texts) {
        for (const char* right : texts) {
            const Indexed a = Indexed::parse(left);
            const Indexed b = Indexed::parse(right);
            const Scanned c = Scanned::parse(left);
            const Scanned d = Scanned::parse(right);
            EXPECT_EQ(a == b, c == d) << left << " " << right;
            EXPECT_EQ(a < b, c < d) << left << " " << right;
        }
    }
    const Indexed big = Indexed::parse(objectText(100));
    Indexed same = Indexed::parse(objectText(100));
    EXPECT_EQ(big, same);
    same["k0"] = 0;
    EXPECT_NE(big, same);
}

TEST(OrderedObject, MadeFromARangeFindsTheFirstOfEqualKeys) {
    std::vector<std::pair<const std::string, int>> members;
    for (int i = 0; i < 40; ++i) members.emplace_back("k" + std::to_string(i % 30), i);
    for (size_t n : {size_t{10}, members.size()}) {
        jsonhook::OrderedMap<std::string, int> map(members.begin(), members.begin() + n);
        nlohmann::ordered_map<std::string, int> scanned(members.begin(), members.begin() + n);
        ASSERT_EQ(map.size(), n);
        for (const auto& [key, value] : members) {
            ASSERT_EQ(map.count(key), scanned.count(key)) << key;
            if (scanned.count(key) > 0) {
                EXPECT_EQ(map.at(key), scanned.at(key)) << key;
            }
        }
        map.erase(map.begin());  // the first "k0" goes: the later one is found
        scanned.erase(scanned.begin());
        if (n == members.size()) {
            EXPECT_EQ(map.at("k0"), scanned.at("k0"));
        }
    }
}

TEST(OrderedObject, MissingKeyRaisesTheLibrarysError) {
    const Indexed object = Indexed::parse(objectText(50));
    EXPECT_THROW((void)object.at("missing"), nlohmann::json::out_of_range);
    const jsonhook::OrderedMap<std::string, int> map;
    EXPECT_THROW((void)map.at("missing"), std::out_of_range);
}

}  // namespace
