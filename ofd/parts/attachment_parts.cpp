// The attachments part: "Doc_0/Attachs/Attachments.xml".
#include <ctime>

#include "ofd/model/attachment.h"
#include "ofd/parts/package_writer.h"

// Adds one child per attachment under the part's root. With no record or document, the part is
// stored empty. The result is writePart's: 0 when stored, 1 when not.
int PackageWriter::writeAttachments(zip_t* archive) {
    // One creation time for every attachment of the run.
    const std::string creationDate = xmlDateTime(std::time(nullptr));
    return writePart(archive, "Attachments", "Doc_0/Attachs/Attachments.xml",
                     [this, &creationDate](XmlElement rootNode) {
                         if (root == nullptr || root->document == nullptr) return;
                         for (const auto& attachment : root->document->attachments) {
                             // All attachments get the same creation date.
                             attachment->write(rootNode, creationDate);
                         }
                     });
}
