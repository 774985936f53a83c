// The members of a JSON object in the order they were added, found by key
// through a hash index once the object has more than a few of them: the
// object type of jsonhook::OrderedJson. It behaves as the JSON library's own
// ordered map does (a key added again keeps its first place and the value
// given to it; a range taken in keeps every element and finds the first of
// equal keys; comparison is member by member, in order), but finding and
// adding a key takes constant time instead of a scan of every member, so
// that an object of n members is read in time linear in n.
//
// Small objects, most of those a document has, keep to the scan and carry no
// index. Keys are hashed with a base drawn once per process, so that no file
// can be made whose keys all land in one place of the index.
#pragma once

#include <algorithm>
#include <chrono>
#include <compare>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "jsonhook/hook.h"

namespace jsonhook {

namespace keyhash {

// Keys are hashed as polynomials over 7-byte pieces modulo this prime, at a
// random point: two different keys of up to 7m bytes share a hash with a
// chance of at most m+1 in 2^61, whatever their text.
inline constexpr uint64_t PRIME = (uint64_t{1} << 61) - 1;

// A number congruent to value modulo PRIME, below 2^61 + 8.
inline uint64_t fold(uint64_t value) {
    return (value & PRIME) + (value >> 61);
}

inline uint64_t multiply(uint64_t a, uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return fold(fold(static_cast<uint64_t>(product) & PRIME) +
                static_cast<uint64_t>(product >> 61));
}

inline uint64_t base() {
    static const uint64_t drawn = [] {
        uint64_t seed =
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            seed ^= (uint64_t{device()} << 32) ^ device();
        } catch (...) {
            // No random source: the clock alone still differs from run to run.
        }
        return (uint32_t{1} << 16) + seed % (PRIME - (uint32_t{1} << 17));
    }();
    return drawn;
}

// The hash of a key, its best mixed bits the highest.
inline uint64_t of(std::string_view key) {
    const uint64_t point = base();
    uint64_t hash = 0;
    for (size_t at = 0; at < key.size(); at += 7) {
        uint64_t piece = 0;
        std::memcpy(&piece, key.data() + at, std::min<size_t>(7, key.size() - at));
        hash = fold(multiply(hash, point) + piece);
    }
    hash = fold(multiply(hash, point) + key.size());
    return hash * 0x9E3779B97F4A7C15u;
}

}  // namespace keyhash

template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class OrderedMap {
    static_assert(std::is_convertible_v<const Key&, std::string_view>, "keys are hashed as text");

  public:
    using key_type = Key;
    using mapped_type = T;
    using value_type = std::pair<const Key, T>;
    using Container = std::vector<value_type, Allocator>;
    using allocator_type = Allocator;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using reverse_iterator = typename Container::reverse_iterator;
    using const_reverse_iterator = typename Container::const_reverse_iterator;
    using size_type = typename Container::size_type;
    using difference_type = typename Container::difference_type;
    using reference = value_type&;
    using const_reference = const value_type&;
    using key_compare = std::equal_to<>;

    // Objects with fewer members are searched member by member: for them a
    // scan costs no more than hashing the key.
    static constexpr size_t INDEX_FROM = 16;

    OrderedMap() noexcept(noexcept(Container())) = default;
    explicit OrderedMap(const Allocator& alloc) noexcept(noexcept(Container(alloc)))
        : members(alloc) {}
    template <class It>
    OrderedMap(It first, It last, const Allocator& alloc = Allocator())
        : members(first, last, alloc) {
        reindex();
    }
    OrderedMap(std::initializer_list<value_type> init, const Allocator& alloc = Allocator())
        : members(init, alloc) {
        reindex();
    }
    OrderedMap(const OrderedMap& other) : members(other.members), slots(other.copySlots()) {}
    OrderedMap(OrderedMap&& other) noexcept = default;
    OrderedMap& operator=(const OrderedMap& other) {
        if (this != &other) {
            OrderedMap copy(other);
            swap(copy);
        }
        return *this;
    }
    OrderedMap& operator=(OrderedMap&& other) noexcept {
        OrderedMap taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~OrderedMap() = default;

    void swap(OrderedMap& other) noexcept {
        members.swap(other.members);
        slots.swap(other.slots);
    }

    iterator begin() noexcept { return members.begin(); }
    iterator end() noexcept { return members.end(); }
    const_iterator begin() const noexcept { return members.begin(); }
    const_iterator end() const noexcept { return members.end(); }
    const_iterator cbegin() const noexcept { return members.cbegin(); }
    const_iterator cend() const noexcept { return members.cend(); }
    reverse_iterator rbegin() noexcept { return members.rbegin(); }
    reverse_iterator rend() noexcept { return members.rend(); }
    const_reverse_iterator rbegin() const noexcept { return members.rbegin(); }
    const_reverse_iterator rend() const noexcept { return members.rend(); }

    bool empty() const noexcept { return members.empty(); }
    size_type size() const noexcept { return members.size(); }
    size_type max_size() const noexcept { return members.max_size(); }
    size_type capacity() const noexcept { return members.capacity(); }
    allocator_type get_allocator() const noexcept { return members.get_allocator(); }

    void clear() noexcept {
        members.clear();
        slots.reset();
    }

    // Adds the member unless the key is there; either way, the member of that key.
    template <class KeyType>
    requires std::is_convertible_v<const KeyType&, std::string_view> std::pair<iterator, bool>
    emplace(KeyType&& key, T&& value) {
        const std::string_view text(key);
        const Place place = locate(text);
        if (place.position != NONE) return {members.begin() + place.position, false};
        members.emplace_back(std::forward<KeyType>(key), std::forward<T>(value));
        added(place);
        return {std::prev(members.end()), true};
    }
    std::pair<iterator, bool> emplace(const key_type& key, T&& value) {
        return emplace<const key_type&>(key, std::forward<T>(value));
    }

    std::pair<iterator, bool> insert(value_type&& value) {
        return emplace(value.first, std::move(value.second));
    }
    std::pair<iterator, bool> insert(const value_type& value) {
        const std::string_view text(value.first);
        const Place place = locate(text);
        if (place.position != NONE) return {members.begin() + place.position, false};
        members.push_back(value);
        added(place);
        return {std::prev(members.end()), true};
    }
    template <class InputIt>
    requires std::is_convertible_v<typename std::iterator_traits<InputIt>::iterator_category,
                                   std::input_iterator_tag>
    void insert(InputIt first, InputIt last) {
        for (auto it = first; it != last; ++it) insert(*it);
    }

    template <class KeyType>
    requires std::is_convertible_v<const KeyType&, std::string_view> T& operator[](KeyType&& key) {
        return emplace(std::forward<KeyType>(key), T{}).first->second;
    }
    T& operator[](const key_type& key) { return emplace(key, T{}).first->second; }
    template <class KeyType>
    requires std::is_convertible_v<const KeyType&, std::string_view>
    const T& operator[](KeyType&& key) const { return at(key); }

    template <class KeyType>
    requires std::is_convertible_v<const KeyType&, std::string_view> T& at(const KeyType& key) {
        const iterator found = find(key);
        if (found == end()) raise(std::out_of_range("key not found"));
        return found->second;
    }
    template <class KeyType>
    requires std::is_convertible_v<const KeyType&, std::string_view>
    const T& at(const KeyType& key) const {
        const const_iterator found = find(key);
        if (found == end()) raise(std::out_of_range("key not found"));
        return found->second;
    }

    template <class KeyType>
    requires std::is_convertible_v<const KeyType&, std::string_view> iterator
    find(const KeyType& key) {
        const size_t position = locate(std::string_view(key)).position;
        return position == NONE ? members.end() : members.begin() + position;
    }
    template <class KeyType>
    requires std::is_convertible_v<const KeyType&, std::string_view> const_iterator
    find(const KeyType& key)
    const {
        const size_t position = locate(std::string_view(key)).position;
        return position == NONE ? members.end() : members.begin() + position;
    }
    template <class KeyType>
    requires std::is_convertible_v<const KeyType&, std::string_view> size_type
    count(const KeyType& key)
    const { return locate(std::string_view(key)).position == NONE ? 0 : 1; }

    template <class KeyType>
    requires std::is_convertible_v<const KeyType&, std::string_view> size_type
    erase(const KeyType& key) {
        const iterator found = find(key);
        if (found == end()) return 0;
        erase(found);
        return 1;
    }
    iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(iterator first, iterator last) {
        if (first == last) return first;
        const auto removed = std::distance(first, last);
        const auto offset = std::distance(members.begin(), first);
        // The keys are const: the members after the gap are made again in
        // their new places.
        for (auto it = first; std::next(it, removed) != members.end(); ++it) {
            it->~value_type();
            new (&*it) value_type{std::move(*std::next(it, removed))};
        }
        members.resize(members.size() - static_cast<size_type>(removed));
        reindex();
        return members.begin() + offset;
    }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
        return a.members == b.members;
    }
    friend auto operator<=>(const OrderedMap& a, const OrderedMap& b) {
        return a.members <=> b.members;
    }

  private:
    static constexpr size_t NONE = SIZE_MAX;

    // Where a key is: its member's position (NONE when absent), and the slot
    // of the index that holds it or would (none without an index).
    struct Place {
        size_t position = NONE;
        size_t slot = 0;
    };

    // The index: slots[0] is b, then 2^b slots, each 0 (free) or a member's
    // position plus one, probed in turn from the one the hash's top b bits name.
    // Between a quarter and a half of the slots are in use.
    static constexpr uint32_t FIRST_BITS = 6;  // 64 slots for INDEX_FROM members

    size_t slotCount() const { return size_t{1} << slots[0]; }

    Place locate(std::string_view key) const {
        if (!slots) {
            for (size_t i = 0; i < members.size(); ++i) {
                if (std::string_view(members[i].first) == key) return {i, 0};
            }
            return {};
        }
        const size_t mask = slotCount() - 1;
        for (size_t slot = keyhash::of(key) >> (64 - slots[0]);; slot = (slot + 1) & mask) {
            const uint32_t held = slots[1 + slot];
            if (held == 0) return {NONE, slot};
            if (std::string_view(members[held - 1].first) == key) return {held - 1, slot};
        }
    }

    // The last member was just added at the free place found for its key.
    void added(const Place& place) {
        if (!slots) {
            if (members.size() >= INDEX_FROM) reindex();
        } else if (members.size() * 2 > slotCount()) {
            reindex();
        } else {
            slots[1 + place.slot] = static_cast<uint32_t>(members.size());
        }
    }

    // Makes the index again for the members as they are (none for a small
    // object); of equal keys, the first is found.
    void reindex() {
        slots.reset();
        if (members.size() < INDEX_FROM) return;
        uint32_t bits = FIRST_BITS;
        while ((size_t{1} << bits) < members.size() * 4) ++bits;
        std::unique_ptr<uint32_t[]> made(new uint32_t[(size_t{1} << bits) + 1]());
        made[0] = bits;
        slots = std::move(made);
        for (size_t i = 0; i < members.size(); ++i) {
            const Place place = locate(std::string_view(members[i].first));
            if (place.position == NONE) slots[1 + place.slot] = static_cast<uint32_t>(i + 1);
        }
    }

    std::unique_ptr<uint32_t[]> copySlots() const {
        if (!slots) return nullptr;
        const size_t count = slotCount() + 1;
        std::unique_ptr<uint32_t[]> copy(new uint32_t[count]);
        std::memcpy(copy.get(), slots.get(), count * sizeof(uint32_t));
        return copy;
    }

    Container members;
    std::unique_ptr<uint32_t[]> slots;
};

}  // namespace jsonhook
