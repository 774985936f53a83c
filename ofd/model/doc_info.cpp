/*
 * Gathers the template's meta elements into a DocInfo and writes it out. setDocInfo takes one meta
 * element at a time: dates and the document type are checked first, known names go to fields
 * through a member-pointer table, keywords are split at commas, and other names become custom
 * data. DocInfo::write emits the set fields in the schema's order and makes a document ID with
 * makeDocID if none was given. writeDocBody wraps the result in DocBody beside the fixed DocRoot.
 */
#include "ofd/model/doc_info.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/log_excerpt.h"
#include "base/logger.h"
#include "base/utf8.h"
#include "ofd/xml/xml_helpers.h"

namespace {

std::string trimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool isDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int twoDigits(std::string_view text, size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Whether the text is an xs:date as the package's schema types CreationDate
// and ModDate: YYYY-MM-DD (year 0001 to 9999), a day the month has, and an
// optional time zone (Z, or +hh:mm / -hh:mm up to 14:00). A date with a time
// is an xs:dateTime, which the schema does not take there.
bool isXmlDate(std::string_view text) {
    // The ten characters of YYYY-MM-DD must exist before any fixed position is read.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
    if (!isDigits(text.substr(0, 4)) || !isDigits(text.substr(5, 2)) ||
        !isDigits(text.substr(8, 2))) {
        return false;
    }
    // Example: "2024-02-29" gives year 2024, month 2 and day 29; year 0000 is refused below.
    const int year = twoDigits(text, 0) * 100 + twoDigits(text, 2);
    const int month = twoDigits(text, 5);
    const int day = twoDigits(text, 8);
    if (year == 0 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // For 2024-02-29 the bound is 28 + 1 = 29, so the date passes; 2023-02-29 fails against 28.
    if (day > DAYS[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
    // Anything after the date must be a zone, so "2024-01-01T10:00" fails as a dateTime.
    const std::string_view zone = text.substr(10);
    if (zone.empty() || zone == "Z") return true;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' ||
        !isDigits(zone.substr(1, 2)) || !isDigits(zone.substr(4, 2))) {
        return false;
    }
    const int hours = twoDigits(zone, 1);
    const int minutes = twoDigits(zone, 4);
    // Example: "+14:00" passes; "+14:30" and "+05:60" fail.
    return minutes < 60 && (hours < 14 || (hours == 14 && minutes == 0));
}

// Example: "a, b,,c " adds "a", "b" and "c"; empty pieces are skipped.
void appendKeywords(std::vector<std::string>& keywords, const std::string& content) {
    size_t start = 0;
    for (;;) {
        const size_t comma = content.find(',', start);
        // At the last piece, comma is npos, and substr clamps that large length to the rest of the
        // text.
        const std::string piece = trimBlanks(content.substr(start, comma - start));
        if (!piece.empty()) keywords.push_back(piece);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

}  // namespace

void setDocInfo(DocInfo& info, std::string& docType, const char* name, const char* content) {
    // std::string cannot be built from a null pointer, so this check comes before the copies.
    if (name == nullptr || content == nullptr) return;
    const std::string key = name;
    const std::string value = content;
    // Each entry maps a meta name to the DocInfo member it overwrites; a later meta with the same
    // name replaces the earlier value.
    static const std::pair<const char*, std::string DocInfo::*> fields[] = {
        {"title", &DocInfo::title},
        {"author", &DocInfo::author},
        {"subject", &DocInfo::subject},
        {"abstract", &DocInfo::abstract},
        {"creation_date", &DocInfo::creationDate},
        {"mod_date", &DocInfo::modDate},
        {"doc_usage", &DocInfo::docUsage},
        {"cover", &DocInfo::cover},
        {"creator", &DocInfo::creator},
        {"creator_version", &DocInfo::creatorVersion},
    };
    // The package's schema takes a date there, and nothing but "OFD" as the
    // type: anything else would make a package that readers may refuse.
    if ((key == "creation_date" || key == "mod_date") && !value.empty() && !isXmlDate(value)) {
        logMessage(
            LOG_WARN,
            "meta " + key + " '" + logExcerpt(value) +
                "' is not a date the package can hold (YYYY-MM-DD, a day the month has); left out");
        // The refused date leaves any earlier value in the field.
        return;
    }
    for (const auto& [fieldName, field] : fields) {
        if (key == fieldName) {
            // An empty content clears the field; an empty date passes the check above and lands
            // here.
            info.*field = value;
            return;
        }
    }
    // Keyword metas accumulate across calls, each adding its pieces after the earlier ones.
    if (key == "keyword") {
        appendKeywords(info.keywords, value);
    } else if (key == "doc_id") {
        // An empty doc_id is ignored, so write still makes one.
        if (!value.empty()) info.docId = value;
    } else if (key == "ofd_type") {
        if (value == "OFD") {
            docType = value;
        } else if (!value.empty()) {
            logMessage(LOG_WARN, "meta ofd_type '" + logExcerpt(value) +
                                     "' is not a document type of the format (only OFD); left out");
        }
    } else {
        // Unknown names keep their order and duplicates; an empty name is refused only when
        // written.
        info.customDatas.emplace_back(key, value);
    }
}

void DocInfo::write(XmlElement parent) {
    if (parent == nullptr) {
        std::fputs("Parent node is null\n", stderr);
        return;
    }
    const XmlElement info = createChild(parent, "DocInfo", "");
    if (info == nullptr) {
        std::fputs("Failed to create DocInfo node\n", stderr);
        return;
    }
    // The made ID is stored in docId, so writing twice gives the same DocID.
    if (docId.empty()) docId = makeDocID();
    const auto text = [info](const char* name, const std::string& value) {
        // An empty field writes no element at all.
        if (!value.empty()) createChild(info, name, value);
    };
    // The schema's order: the keywords come between Cover and Creator.
    text("DocID", docId);
    text("Title", title);
    text("Author", author);
    text("Subject", subject);
    text("Abstract", abstract);
    text("CreationDate", creationDate);
    text("ModDate", modDate);
    text("DocUsage", docUsage);
    text("Cover", cover);
    if (!keywords.empty()) {
        const XmlElement list = createChild(info, "Keywords", "");
        if (list == nullptr) {
            std::fputs("Failed to create Keywords node\n", stderr);
        } else {
            for (const std::string& keyword : keywords) createChild(list, "Keyword", keyword);
        }
    }
    text("Creator", creator);
    text("CreatorVersion", creatorVersion);
    // Name is required on a CustomData: a pair without a name is left out,
    // with the attribute's refusal in the log, and the list with it when no
    // pair is left.
    bool named = false;
    // The CustomDatas list is made only when at least one pair has a name.
    for (const auto& [name, value] : customDatas) named = named || !name.empty();
    const XmlElement list = named ? createChild(info, "CustomDatas", "") : XmlElement();
    // When no pair is named, list stays null and the loop only logs each nameless pair, never
    // reaching createChild; when the list could not be made, nothing is written.
    if (!customDatas.empty() && (list != nullptr || !named)) {
        for (const auto& [name, value] : customDatas) {
            if (name.empty()) {
                logErrorFormat("Invalid arguments to add property: %s", "Name");
                continue;
            }
            const XmlElement data = createChild(list, "CustomData", value);
            if (data != nullptr) addRequiredProperty(data, "Name", name);
        }
    }
}

int writeDocBody(DocInfo& info, XmlElement parent) {
    const XmlElement body = createChild(parent, "DocBody", "");
    if (body == nullptr) return 0;
    info.write(body);
    createChild(body, "DocRoot", "Doc_0/Document.xml");
    return 0;
}

std::string makeDocID() {
    uuid_t uuid;
    uuid_generate(uuid);
    char text[256] = {};
    uuid_unparse_lower(uuid, text);
    // uuid_unparse_lower writes 36 characters with four hyphens; dropping the hyphens leaves the
    // 32 digits.
    return replaceAll(text, "-", "");
}
