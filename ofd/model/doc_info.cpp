#include "ofd/model/doc_info.h"

#include <uuid/uuid.h>

#include <cstdio>
#include <cstring>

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

void appendKeywords(std::vector<std::string>& keywords, const std::string& content) {
    size_t start = 0;
    for (;;) {
        const size_t comma = content.find(',', start);
        const std::string piece = trimBlanks(content.substr(start, comma - start));
        if (!piece.empty()) keywords.push_back(piece);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

}  // namespace

void setDocInfo(DocInfo& info, std::string& docType, const char* name, const char* content) {
    if (name == nullptr || content == nullptr) return;
    const std::string key = name;
    const std::string value = content;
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
    for (const auto& [fieldName, field] : fields) {
        if (key == fieldName) {
            info.*field = value;
            return;
        }
    }
    if (key == "keyword") {
        appendKeywords(info.keywords, value);
    } else if (key == "doc_id") {
        if (!value.empty()) info.docId = value;
    } else if (key == "ofd_type") {
        if (!value.empty()) docType = value;
    } else {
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
    if (docId.empty()) docId = makeDocID();
    const auto text = [info](const char* name, const std::string& value) {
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
    for (const auto& [name, value] : customDatas) named = named || !name.empty();
    const XmlElement list = named ? createChild(info, "CustomDatas", "") : XmlElement();
    if (!customDatas.empty() && (list != nullptr || !named)) {
        for (const auto& [name, value] : customDatas) {
            if (name.empty()) {
                logErrorFormat("Invalid arguments to add property: %s", "Name");
                continue;
            }
            const XmlElement data = createChild(list, "CustomData", value);
            if (data != nullptr) addProperty(data, "Name", name);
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
    return replaceAll(text, "-", "");
}
