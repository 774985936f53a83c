#include "ofd/fetch/base64.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// ok is false when the decoder refused the text.
struct Decoded {
    bool ok;
    std::string bytes;
};

Decoded decode(const std::string& text) {
    const auto length = static_cast<unsigned>(text.size());
    const unsigned expected = base64DecodedLength(text.data(), length);
    // Exactly the size the decoder asks for, so that the sanitizer sees any overrun.
    std::unique_ptr<unsigned char[]> out(new unsigned char[expected]);
    const unsigned count = base64Decode(text.data(), length, out.get());
    EXPECT_EQ(count, expected) << text;
    return {count > 0, std::string(out.get(), out.get() + count)};
}

std::string encode(const std::string& bytes) {
    std::vector<char> out(4 * ((bytes.size() + 2) / 3) + 1, 'X');
    const unsigned count = base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<unsigned>(bytes.size()), out.data());
    EXPECT_EQ(out[count], '\0');
    return std::string(out.data(), count);
}

TEST(Base64Decode, AcceptedPayloads) {
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"QQ==", "A"},        {"QUI=", "AB"},        {"QUJD", "ABC"},
        {"QUJDRA==", "ABCD"}, {"QUJDREU=", "ABCDE"}, {"aGVsbG8gd29ybGQ+Pz8/", "hello world>???"},
    };
    for (const auto& c : cases) {
        const Decoded decoded = decode(c.text);
        EXPECT_TRUE(decoded.ok) << c.text;
        EXPECT_EQ(decoded.bytes, c.bytes) << c.text;
    }
}

TEST(Base64Decode, RefusedPayloadsGiveZero) {
    const std::string refused[] = {
        "",            // nothing
        "Q",           // 1 to 3 characters
        "QUJ",         //
        "QUJDR",       // 5 characters
        "QUJ\n",       // line break
        "QU J",        // white space
        "QU-D",        // URL-safe alphabet
        "QU_D",        //
        "QU\xC3\xA9",  // bytes of 0x80 and above
        "QUJDRA\nA",   // a bad character after good groups gives up everything
        std::string("QU\0D", 4),
        // Padding only closes the last group, with one or two "=".
        "QUJD=XYZ",
        "QQ==QUJD",
        "QUJD====QUJD",
        "====",
        "Q===",
        "QQ=A",
        "QUJDR===",
    };
    for (const auto& text : refused) {
        EXPECT_FALSE(decode(text).ok) << "[" << text << "]";
    }
}

TEST(Base64Encode, PadsTheLastGroup) {
    EXPECT_EQ(encode(""), "");
    EXPECT_EQ(encode("A"), "QQ==");
    EXPECT_EQ(encode("AB"), "QUI=");
    EXPECT_EQ(encode("ABC"), "QUJD");
    EXPECT_EQ(encode("hello world>???"), "aGVsbG8gd29ybGQ+Pz8/");
}

TEST(Base64, EveryByteValueRoundTrips) {
    for (size_t length = 1; length <= 300; length += 37) {
        std::string bytes(length, '\0');
        for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 131 + length) & 0xff);
        const Decoded decoded = decode(encode(bytes));
        EXPECT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.bytes, bytes) << length;
    }
}

}  // namespace
