// The resource records of a document: fonts (public resources) and images,
// audio and video (document resources), each written as one element of its
// resource part.
#pragma once

#include <zip.h>

#include <cstdint>
#include <string>

#include "ofd/xml/xml_writer.h"

struct FontRes {
    int id = 0;
    std::string fontFile;  // "font_<id>.ttf" when fonts are embedded, else empty
    std::string fontName;  // family name as configured

    // Appends one "Font" element to the "Fonts" element.
    int write(XmlElement parent) const;
};

struct MultiMedia {
    MultiMedia() = default;
    ~MultiMedia();
    MultiMedia(const MultiMedia&) = delete;
    MultiMedia& operator=(const MultiMedia&) = delete;

    int id = 0;
    std::string type;       // "Image", "Video", "Audio", ...
    std::string mediaFile;  // file name under the resource directory
    std::string format;
    // Bytes of an image that exists only in memory (malloc'ed; owned until
    // the archive takes them); null for a fetched source.
    unsigned char* data = nullptr;
    uint64_t size = 0;

    // Appends one "MultiMedia" element to the "MultiMedias" element.
    int write(XmlElement parent) const;
    // Adds the in-memory bytes as "Doc_0/Res/" + mediaFile: 0 when added or
    // nothing is to be added (a fetched source), 1 when not (no archive, or
    // the archive refused it: logged as an ERROR and printed on standard
    // error). The bytes are released either way once handed over.
    int addToZip(zip_t* zip);
};
