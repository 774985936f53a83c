// Switches that turn one piece of the speed work off, for diagnosis: when a
// run misbehaves, turning a piece off shows whether it is the cause. Each is
// an environment variable; set to anything but "" or "0" it turns its piece
// off. They are read once, on first use; the package is the same either way.
// (The worker threads are a setting, limits.threads; the allocator's own
// settings are read from MALLOC_CONF.)
#pragma once

enum class SpeedPiece {
    // PAGINOR_NO_PARALLEL_SHAPING: every text is shaped on the conversion's
    // thread, none on the workers.
    ParallelShaping,
    // PAGINOR_NO_KEPT_SHAPING: no text is shaped ahead of the layout, and
    // every measuring of a text shapes it again.
    KeptShaping,
    // PAGINOR_NO_TEXT_TAKEOUT: the HTML is parsed as written, without long
    // texts taken out while gumbo parses it.
    TextTakeOut,
    // PAGINOR_NO_LAZY_LIBRARIES: libxml2 and the transfer library are opened
    // as the run begins instead of when first needed.
    LazyLibraries,
};

// Whether the piece is turned off for this process.
bool speedPieceOff(SpeedPiece piece);
