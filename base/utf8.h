// UTF-8 text helpers. They decode UTF-8 themselves and never touch the
// process locale, so they behave the same on every machine and thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Cleans text in place: drops a leading byte-order mark, control bytes other
// than newline, the non-characters U+FFFE and U+FFFF (no XML part may hold
// them, and text is measured as it will be written), and every byte that is
// not part of a complete UTF-8 sequence.
// Writes the terminating zero and stores the new length in *length.
void sanitizeUtf8(char* text, size_t* length);

// True for an empty string or one made only of isspace() bytes; false for null.
bool isAllWhitespace(const char* text);

// Replaces every occurrence of pattern (not empty) in text by replacement.
std::string replaceAll(std::string text, const std::string& pattern,
                       const std::string& replacement);

// The first count characters of text; nullopt when a byte that starts no
// UTF-8 character stands where a character should start.
std::optional<std::string> utf8Prefix(const std::string& text, size_t count);

// The bytes of the index-th character (from 0); empty past the end or on a
// byte that starts no character or a sequence cut short by the end.
std::string utf8CharAt(const std::string& text, size_t index);

// Number of well-formed UTF-8 characters; invalid bytes are skipped uncounted.
size_t utf8Length(const char* text);

// Decodes the next well-formed character at text[pos]; returns its byte length,
// or 0 when the bytes there are not a valid UTF-8 sequence.
size_t utf8Decode(const char* text, size_t size, size_t pos, char32_t* codePoint);

// Byte offset of the first sequence that is not well-formed UTF-8 (a stray
// continuation byte, an overlong form, a surrogate, a cut sequence);
// std::string::npos when the whole text is valid.
size_t firstInvalidUtf8(const char* text, size_t size);

// Appends the UTF-8 encoding of a code point; false for surrogates and values
// above U+10FFFF (nothing appended).
bool utf8Append(std::string& out, char32_t codePoint);

bool isDataImageUrl(const std::string& text);

// One wide character per UTF-8 character; invalid bytes are skipped.
std::wstring utf8ToWide(const std::string& text);

// The UTF-8 text of the wide characters, ending before the first one that has
// no UTF-8 form (a surrogate, a value above U+10FFFF) or is zero.
std::string wideToUtf8(const std::wstring& text);
