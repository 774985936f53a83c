// Engineering objects: models, handwriting, camera and text-box objects placed
// on a page from "object" elements. They are not drawn in the page content:
// each page that holds them gets a part of its own under "Doc_0/Engg/".
#pragma once

#include <set>
#include <string>

#include "ofd/model/objects.h"

enum EngineeringType : int {
    ENGINEERING_MODEL = 0,
    ENGINEERING_HANDWRITE = 1,
    ENGINEERING_CAMERA = 2,
    ENGINEERING_TEXTBOX = 3,
};

class EngineeringObject : public BaseObject {
  public:
    explicit EngineeringObject(const DOMNode* node);
    ~EngineeringObject() override;

    // Appends the "EngineeringObject" element (with a model's thumbnail as a
    // nested ImageObject) to the parent, the root of its page's part.
    int write(XmlElement parent, const Page* page) override;

    // The page's part, relative to "Doc_0/Engg/": "Page_<index>/EngineeringObject.xml".
    std::string fileLoc() const;

    int pageIndex = 0;
    int pageId = 0;
    int imageId = 0;  // ID of the thumbnail image written inside a model
    int type = ENGINEERING_MODEL;
    int resourceId = 0;       // the source file (Document::engineeringResources)
    int thumbResourceId = 0;  // the thumbnail's MultiMedia; models only
};

// The type of an "object" element's "type" text ("model", "handwrite",
// "camera", "textbox", compared exactly); -1 for any other text.
int engineeringTypeOf(const std::string& text);
// The written name of a type ("Model", "Handwrite", "Camera", "TextBox").
const char* engineeringTypeName(int type);

// Leaves out the engineering objects whose source file or thumbnail could not
// be fetched (after the document's media without files were left out), with a
// WARN line each, the destinations that lead to them and the source records
// of the files that are missing: the engineering parts never name a file or
// resource the package lacks.
void dropUnfetchedEngineeringObjects(Document& document,
                                     const std::set<std::string>& missingEntries);
