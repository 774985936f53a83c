/*
 * Writes attachment records and the helpers that fill them. attachmentFileLoc builds the entry
 * name kept under "Doc_0/Attachs/", attachmentNameFromSource supplies a name when the element
 * gives none, and isAttachmentSize decides whether a size is kept. After fetching,
 * dropUnfetchedAttachments removes each record whose entry is missing, then the GOTOA destinations
 * that name its ID.
 */
#include "ofd/model/attachment.h"

#include <charconv>
#include <cmath>

#include "base/logger.h"
#include "ofd/fetch/loader.h"
#include "ofd/model/document.h"
#include "ofd/xml/xml_helpers.h"

namespace {

// These are plain ASCII ranges, so unlike std::isalnum the answer does not depend on the locale,
// and UTF-8 bytes are refused.
bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

int Attachment::write(XmlElement parent, const std::string& creationDate) const {
    const XmlElement element = createChild(parent, "Attachment", "");
    if (element == nullptr) return 0;
    addProperty(element, "ID", std::to_string(id));
    addRequiredProperty(element, "Name", name);
    // Optional attributes are left out when the element did not give them.
    if (!format.empty()) addProperty(element, "Format", format);
    if (!usage.empty()) addProperty(element, "Usage", usage);
    if (!size.empty()) addProperty(element, "Size", size);
    addProperty(element, "CreationDate", creationDate);
    createChild(element, "FileLoc", fileLoc);
    return 0;
}

std::string attachmentFileLoc(int id, const std::string& format) {
    std::string loc = "attach_" + std::to_string(id);
    // Example: id 3 with "pdf" gives "attach_3.pdf"; with "tar.gz" the dot fails the loop below
    // and it gives "attach_3".
    bool plain = !format.empty() && format.size() <= 16;
    for (char c : format) plain = plain && isAsciiAlnum(c);
    if (plain) loc += "." + format;
    return loc;
}

std::string attachmentNameFromSource(const std::string& source) {
    if (source.starts_with("data:")) return "";
    std::string path = source;
    if (isRemoteUrl(source)) {
        path = path.substr(0, path.find_first_of("?#"));
        // A bare host ("https://example.com") has no path segment.
        const size_t host = path.find("//") + 2;
        // Without this check, the rfind below would stop inside "//" and return the host as the
        // name.
        if (path.find('/', host) == std::string::npos) return "";
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isAttachmentSize(const std::string& text) {
    // Requiring a digit or a dot first turns away signs, blanks and the "inf" and "nan" spellings
    // that from_chars would otherwise parse.
    if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) return false;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
    // The ptr == end test makes trailing text such as "12kb" fail.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value) && value >= 0;
}

void dropUnfetchedAttachments(Document& document, const std::set<std::string>& missingEntries) {
    std::set<int> dropped;
    auto& attachments = document.attachments;
    for (auto it = attachments.begin(); it != attachments.end();) {
        const Attachment& attachment = **it;
        if (missingEntries.count("Doc_0/Attachs/" + attachment.fileLoc) == 0) {
            ++it;
            continue;
        }
        logWarnFormat("embed src '%s' could not be fetched; attachment %d is left out",
                      describeSource(attachment.source).c_str(), attachment.id);
        dropped.insert(attachment.id);
        // erase returns the next element, so only the kept branch advances the iterator.
        it = attachments.erase(it);
    }
    if (dropped.empty()) return;
    std::erase_if(document.namedDestinations, [&dropped](const auto& entry) {
        // Only GOTOA destinations name attachment IDs here; destinations of other kinds that share
        // a number stay.
        return entry.second.kind == ACTION_GOTOA && dropped.count(entry.second.id) != 0;
    });
}

std::string xmlDateTime(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return "";
    char buffer[32];
    // strftime returns 0 when the text does not fit; the 19 characters of this format fit in 32.
    const size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(buffer, length);
}
