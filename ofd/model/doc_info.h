// Document information: what the template's meta elements say about the
// document, written as the DocInfo of "OFD.xml".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ofd/xml/xml_writer.h"

struct DocInfo {
    std::string docId;
    std::string title;
    std::string author;
    std::string subject;
    std::string abstract;
    std::string creationDate;
    std::string modDate;
    std::string docUsage;
    std::string cover;
    std::vector<std::string> keywords;
    std::string creator;
    std::string creatorVersion;
    std::vector<std::pair<std::string, std::string>> customDatas;  // name, value

    // Appends "DocInfo" with every field that is set; makes and keeps a
    // document ID when there is none. Failures go to standard error.
    void write(XmlElement parent);
};

// Stores one meta element (name and content; null for a missing one changes
// nothing). "ofd_type" sets docType; unknown names become custom data. A
// date that is not an xs:date (creation_date, mod_date) and a type other than
// "OFD" are left out with a warning: the package's schema takes nothing else.
void setDocInfo(DocInfo& info, std::string& docType, const char* name, const char* content);

// Appends "DocBody" with the DocInfo and the DocRoot "Doc_0/Document.xml".
int writeDocBody(DocInfo& info, XmlElement parent);

// A fresh document ID: a random UUID as 32 lower-case hexadecimal digits.
std::string makeDocID();
