// Attachments: files added to the document from "embed" elements, stored under
// "Doc_0/Attachs/" and listed in "Doc_0/Attachs/Attachments.xml".
#pragma once

#include <ctime>
#include <set>
#include <string>

#include "ofd/xml/xml_writer.h"

class Document;

struct Attachment {
    int id = 0;
    std::string name;     // always set: the element's "name", else taken from the source
    std::string format;   // the element's "format" as written (may be empty)
    std::string usage;    // the element's "usage" (may be empty)
    std::string fileLoc;  // the file's name in "Doc_0/Attachs/"
    std::string size;     // the element's "size" when it is a number of at least 0, else empty
    std::string source;   // where the Loader fetches the file from

    // Appends one "Attachment" element with its FileLoc to the parent.
    // creationDate is the run's one timestamp (an xs:dateTime).
    int write(XmlElement parent, const std::string& creationDate) const;
};

// The file's name in "Doc_0/Attachs/": "attach_" + ID, with "." + format when
// the format is 1 to 16 ASCII letters or digits. Any other format (empty, or
// with dots, slashes or other characters) gives no extension, so an author's
// format can never lead the entry out of its folder.
std::string attachmentFileLoc(int id, const std::string& format);

// The name of an attachment whose element gives none: the last path segment
// of the source (for a web address, of its path without query or fragment);
// empty when the source has none (an inline data URL, a path ending in "/").
std::string attachmentNameFromSource(const std::string& source);

// True when the text is wholly a decimal number of at least 0, as an
// xs:double may be written ("12", "0.5", "1e3"); signs, blanks, hexadecimal,
// infinities and NaN are not accepted.
bool isAttachmentSize(const std::string& text);

// Leaves out the attachments whose file could not be fetched (its entry name
// is among missingEntries) with a WARN line each, and the destinations that
// open them (links to them then write no action): the package never names a
// file it lacks.
void dropUnfetchedAttachments(Document& document, const std::set<std::string>& missingEntries);

// The local time as an xs:dateTime without zone: "%Y-%m-%dT%H:%M:%S".
std::string xmlDateTime(std::time_t when);
