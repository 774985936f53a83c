#include "ofd/parts/package_writer.h"
#include "ofd/xml/xml_helpers.h"

int PackageWriter::writePublicRes(zip_t* archive) {
    return writePart(archive, "Res", "Doc_0/PublicRes.xml", [this](XmlElement rootNode) {
        addProperty(rootNode, "BaseLoc", "Res");
        const XmlElement fonts = createChild(rootNode, "Fonts", "");
        if (fonts == nullptr || root == nullptr || root->document == nullptr) return;
        for (const auto& font : root->document->fonts) font->write(fonts);
    });
}

int PackageWriter::writeDocumentRes(zip_t* archive) {
    // A medium the archive refused is a file the part names but the package
    // lacks: it counts as a part not stored, so the run writes no package.
    int refused = 0;
    const int failures = writePart(
        archive, "Res", "Doc_0/DocumentRes.xml", [this, archive, &refused](XmlElement rootNode) {
            addProperty(rootNode, "BaseLoc", "Res");
            const XmlElement medias = createChild(rootNode, "MultiMedias", "");
            if (medias == nullptr || root == nullptr || root->document == nullptr) return;
            // In-memory media enter the archive before the part that lists them;
            // the loader's workers have stopped, so no lock is needed for them.
            for (const auto& media : root->document->multiMedias) {
                media->write(medias);
                if (packageBytes.count(media->size)) refused += media->addToZip(archive);
            }
        });
    return failures + refused;
}
