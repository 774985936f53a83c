// One line of shaped text, as text measuring makes it and text objects copy it.
#pragma once

#include <string>
#include <vector>

struct FontRecord;

struct TextLine {
    std::vector<float> advances;  // one per character: glyph advance plus letter spacing
    std::vector<int> glyphIds;    // one per character, same order
    std::string text;             // UTF-8 characters of the line (never a newline)
    FontRecord* font = nullptr;   // the font the line was measured with
    float fontHeight = 0;
    float ascent = 0;
    float width = 0;    // widest x reached so far in the whole text (running maximum)
    float offsetX = 0;  // alignment offset; non-zero only in the last line
    float top = 0;      // y of the line inside the text block
};
