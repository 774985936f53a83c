/*
 * Says whether a speed piece is switched off, reading every switch's environment variable on the
 * first call and keeping the answers for the rest of the process.
 */
#include "base/speed_switches.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// By SpeedPiece.
constexpr std::array NAMES = {"PAGINOR_NO_PARALLEL_SHAPING", "PAGINOR_NO_KEPT_SHAPING",
                              "PAGINOR_NO_TEXT_TAKEOUT", "PAGINOR_NO_LAZY_LIBRARIES"};

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != 0 && std::strcmp(value, "0") != 0;
}

}  // namespace

bool speedPieceOff(SpeedPiece piece) {
    // A function-local static, so the environment is read on the first call only and later changes
    // to it go unseen.
    static const std::array<bool, NAMES.size()> off = [] {
        std::array<bool, NAMES.size()> read{};
        for (size_t i = 0; i < NAMES.size(); ++i) read[i] = isSet(NAMES[i]);
        return read;
    }();
    return off[static_cast<size_t>(piece)];
}
