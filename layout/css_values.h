// CSS values the page objects need: colours from declaration tokens, and
// lengths written as one piece of text.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "layout/dom.h"

// Red, green, blue and alpha, each 0..255 (alpha 255 = opaque). The default is
// opaque black, the value every caller starts from.
struct Color {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    int32_t a = 255;

    bool operator==(const Color&) const = default;
};

// The named colours of CSS Color 4 (lower-case names) and "transparent".
extern const std::unordered_map<std::string, Color> namedColors;

// Sets the colour the tokens describe, starting at token index first:
// - "#" then one token per component (one or two hex digits; three or four
//   components): the colour, opaque unless a fourth component gives alpha;
// - "rgb(", "rgba(", "hsl(" or "hsla(" then the components (a number, maybe
//   followed by "%" or an angle unit) up to ")": the colour, opaque unless an
//   alpha is given (a number from 0 to 1, or a percentage);
// - any other single token is read as colour text: "#rgb", "#rgba",
//   "#rrggbb", "#rrggbbaa", "rgb(...)", "rgba(...)", "hsl(...)", "hsla(...)"
//   or a colour name, in any case; in text of several values (a "background"
//   shorthand) the first value that is a colour counts. Text without any
//   colour gives opaque black.
// The colour is left unchanged when there is no token (or only empty ones),
// when "#" is followed by fewer than three components and when a function has
// fewer than three. Components are held within 0..255.
// Returns true when the tokens named a colour (also one with alpha 0); false
// when the colour was left unchanged or set to opaque black for text that
// names none ("none", "inherit", "url(a.png)", a misspelt name).
bool parseColor(const TokenList* tokens, Color& color, int32_t first = 0);

// Splits a length written as one text ("12.5mm", "-2.5pt", "50%", "3") into
// its number and the rest of the text as unit. False, with number and unit
// untouched, when the text does not start with a number or the number is out
// of the float range; callers then count the length as 0.
bool splitNumberUnit(const std::string& text, float& number, std::string& unit);
