#pragma once

// The Debian font files the suites draw with (installed by scripts/setup.sh).
#include <string>

namespace testsupport {

// fonts-wqy-zenhei: a TrueType collection with glyphs for Chinese and Latin.
inline const std::string WQY_ZENHEI = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
// fonts-dejavu-core: composes "e" and a combining acute into "é".
inline const std::string DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// fonts-freefont-ttf: draws "ffi" as one glyph.
inline const std::string FREE_SERIF = "/usr/share/fonts/truetype/freefont/FreeSerif.ttf";
// fonts-noto-cjk: a collection of CFF outlines.
inline const std::string NOTO_SANS_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
// xfonts-scalable: Bitstream Charter in Type 1.
inline const std::string CHARTER_TYPE1 = "/usr/share/fonts/X11/Type1/c0648bt_.pfb";

}  // namespace testsupport
