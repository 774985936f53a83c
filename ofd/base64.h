// Base64 (RFC 4648, standard alphabet, padded) for inline "data:image/" sources.
#pragma once

// Decodes length characters of text into out, which must hold length / 4 * 3
// bytes. Returns the number of bytes decoded; 0 when the length is 0 or not a
// multiple of 4, or when a character outside the alphabet appears (white
// space, line breaks and the URL-safe "-" and "_" included). The first "="
// ends the decoding; whatever follows it is ignored.
unsigned base64Decode(const char* text, unsigned length, unsigned char* out);

// Encodes length bytes into out, which must hold 4 * ((length + 2) / 3) + 1
// characters, and ends it with a NUL. Returns the number of characters
// written before the NUL.
unsigned base64Encode(const unsigned char* bytes, unsigned length, char* out);
