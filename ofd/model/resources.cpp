/*
 * Writes font and multimedia resource records as XML elements, and hands a record's in-memory
 * media bytes to the zip archive. The record owns the bytes until zip_source_buffer takes them,
 * after which the source frees them; the destructor frees whatever the record still holds.
 */
#include "ofd/model/resources.h"

#include <cstdio>
#include <cstdlib>

#include "base/logger.h"
#include "ofd/xml/xml_helpers.h"

int FontRes::write(XmlElement parent) const {
    const XmlElement font = createChild(parent, "Font", "");
    if (font == nullptr) return 0;
    addProperty(font, "ID", std::to_string(id));
    addRequiredProperty(font, "FontName", fontName);
    addProperty(font, "FamilyName", fontName);
    if (!fontFile.empty()) createChild(font, "FontFile", fontFile);
    return 0;
}

namespace {

// The resource part would name a file the package lacks: the run must fail.
void refused(zip_t* zip, const std::string& entryName) {
    std::fprintf(stderr, "Error adding res to ZIP: %s\n", zip_strerror(zip));
    logErrorFormat("adding file to ZIP:%s: %s", entryName.c_str(), zip_strerror(zip));
}

}  // namespace

MultiMedia::~MultiMedia() {
    // Null once the bytes went to the archive, so free does nothing then.
    std::free(data);
}

int MultiMedia::write(XmlElement parent) const {
    const XmlElement media = createChild(parent, "MultiMedia", "");
    if (media == nullptr) return 0;
    addProperty(media, "ID", std::to_string(id));
    addProperty(media, "Format", format);
    addProperty(media, "Type", type);
    createChild(media, "MediaFile", mediaFile);
    return 0;
}

int MultiMedia::addToZip(zip_t* zip) {
    if (size == 0 || data == nullptr) return 0;
    if (zip == nullptr) return 1;
    const std::string entryName = "Doc_0/Res/" + mediaFile;
    // The last argument asks libzip to free the bytes along with the source.
    zip_source_t* source = zip_source_buffer(zip, data, size, 1);
    if (source == nullptr) {
        // The bytes stay with the record and go with it.
        refused(zip, entryName);
        return 1;
    }
    data = nullptr;  // the source frees them from now on
    if (zip_file_add(zip, entryName.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
        refused(zip, entryName);
        // A source the archive did not take is freed here, and the bytes with it.
        zip_source_free(source);
        return 1;
    }
    return 0;
}
