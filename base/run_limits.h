// Limits on the work of one run. Each is a setting: the configuration's
// "limits" section may name any of them; the others keep their defaults.
//
//   "limits": { "rendered_text_bytes": 67108864, "pages": 100000, "range_items": 10000000,
//               "template_work": 4294967296,
//               "loop_steps": 100000000, "layout_work_per_node": 1000, "page_objects": 5000000,
//               "raster_pixels": 4294967296, "raster_pixels_per_picture": 16777216,
//               "raster_work_per_picture": 1073741824, "elements": 2000000, "threads": 8,
//               "download_seconds": 600, "fetched_bytes": 1073741824,
//               "package_bytes": 2147483648 }
//
// download_seconds is the time every download of a run shares, counted from
// the first one's start; fetched_bytes bounds the files a run fetches
// (downloads, inline data, local files), which are held in memory until the
// package is written. Past either a fetch fails: logged at ERROR, and the
// package is written without it. The default of download_seconds lets a
// catalogue of 500 pictures from a server that takes 1 s for each arrive
// whole (two downloads at a time: 250 s); a stalled server is dropped after
// 10 s whatever the deadline.
//
// A key of "limits" that names none of these is ignored, with a WARN that
// lists the known ones.
#pragma once

#include <cstdint>

#include "jsonhook/json.h"

struct RunLimits {
    // The template's rendered text, and the values it builds and holds at once.
    uint64_t renderedTextBytes = uint64_t{64} << 20;
    uint64_t pages = 100000;         // pages of the document
    uint64_t rangeItems = 10000000;  // items of one range(n) in a template
    uint64_t loopSteps = 100000000;  // steps of all the template's loops
    // Work of the template's functions, operators and copies together, in
    // units of about a byte read or made.
    uint64_t templateWork = uint64_t{4} << 30;
    uint64_t layoutWorkPerNode = 1000;  // the flexbox engine's node layouts per node of the page
    // Page objects written, each header and footer object once per page that shows it.
    uint64_t pageObjects = 5000000;
    // The bytes of all the package's parts (XML parts, fonts, pictures,
    // attachments), before compression: the package file stays below it and
    // within what every ZIP reader reads.
    uint64_t packageBytes = uint64_t{2} << 30;
    uint64_t rasterPixels = uint64_t{256} << 24;  // pixels of all inline SVGs rasterised in a run
    uint64_t elements = 2000000;                  // elements of the parsed HTML
    // The pixels of one inline SVG's raster, and the pixels its shapes span,
    // each once for every shape over it (the time of drawing it).
    uint64_t rasterPixelsPerPicture = uint64_t{16} << 20;
    uint64_t rasterWorkPerPicture = uint64_t{1} << 30;
    // Threads that shape texts and make package parts at once; 0 when not
    // set (see workThreads).
    uint64_t threads = 0;
    uint64_t downloadSeconds = 600;             // all downloads of the run together
    uint64_t fetchedBytes = uint64_t{1} << 30;  // all fetched files of the run together
};

// Beyond this many threads a run gains nothing: more are taken as this many.
inline constexpr unsigned MAX_WORK_THREADS = 64;

// The threads a run works on when the limits do not say: one per processor,
// at most 8 (a bulk conversion runs several processes side by side).
unsigned defaultWorkThreads();

// The threads a run works on: the "threads" limit (at most
// MAX_WORK_THREADS), or the default; 1 is the main thread alone.
unsigned workThreads(const RunLimits& limits);

// The limits of a configuration. A "limits" member that is not an object, or
// a limit that is not a positive integer, ends the run through the JSON
// error policy; a key that names no limit is logged at WARN.
RunLimits readRunLimits(const nlohmann::json& config);
