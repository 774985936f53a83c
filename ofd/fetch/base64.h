// Base64 (RFC 4648, standard alphabet, padded) for inline "data:image/" sources.
#pragma once

// The number of bytes that length characters of text decode to; 0 when they
// are refused: a length of 0 or not a multiple of 4, a character outside the
// alphabet (white space, line breaks and the URL-safe "-" and "_" included),
// or a "=" anywhere but as the padding that closes the last group ("xx==" or
// "xxx=").
unsigned base64DecodedLength(const char* text, unsigned length);

// Decodes length characters of text into out, which must hold
// base64DecodedLength bytes; returns that count (0: refused, nothing written).
unsigned base64Decode(const char* text, unsigned length, unsigned char* out);

// Encodes length bytes into out, which must hold 4 * ((length + 2) / 3) + 1
// characters, and ends it with a NUL. Returns the number of characters
// written before the NUL.
unsigned base64Encode(const unsigned char* bytes, unsigned length, char* out);
