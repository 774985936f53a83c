/*
 * Writes the document's two resource parts into the zip archive: PublicRes.xml lists the
 * document's fonts, and DocumentRes.xml lists its multimedia entries and adds their data to the
 * archive. Each builds a Res document with BaseLoc "Res", saves it under Doc_0, frees it and
 * returns saveXml's result, or 1 when the document cannot be created.
 */
#include "ofd/container.h"
#include "ofd/xml_helpers.h"

int OFDContainer::writePublicRes(zip_t* archive) {
    xmlDoc* doc = newXmlDoc("Res", OFD_NAMESPACE);
    if (doc == nullptr) return 1;
    xmlNode* rootNode = xmlDocGetRootElement(doc);
    addProperty(rootNode, "BaseLoc", "Res");
    xmlNode* fonts = createChild(rootNode, "Fonts", "");
    // Without a root or document the part is still written, with an empty Fonts element.
    if (fonts != nullptr && root != nullptr && root->document != nullptr) {
        for (const auto& font : root->document->fonts) font->write(fonts);
    }
    const int result = saveXml(archive, doc, "Doc_0/PublicRes.xml");
    xmlFreeDoc(doc);
    return result;
}

int OFDContainer::writeDocumentRes(zip_t* archive) {
    xmlDoc* doc = newXmlDoc("Res", OFD_NAMESPACE);
    if (doc == nullptr) return 1;
    xmlNode* rootNode = xmlDocGetRootElement(doc);
    addProperty(rootNode, "BaseLoc", "Res");
    xmlNode* medias = createChild(rootNode, "MultiMedias", "");
    if (medias != nullptr && root != nullptr && root->document != nullptr) {
        // In-memory media enter the archive before the part that lists them;
        // the loader's workers have stopped, so no lock is needed for them.
        for (const auto& media : root->document->multiMedias) {
            media->write(medias);
            media->addToZip(archive);
        }
    }
    const int result = saveXml(archive, doc, "Doc_0/DocumentRes.xml");
    xmlFreeDoc(doc);
    return result;
}
