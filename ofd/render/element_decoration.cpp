#include "ofd/render/element_decoration.h"

#include <cmath>
#include <string>

#include "layout/css_values.h"
#include "layout/dom.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/path_object.h"

namespace {

// An element taller than the usable height stays on the page where it
// starts; what runs past that page's usable area is cut off.
DecorationArea cutAtPageEnd(const Box& placed, const OFDRoot& root) {
    DecorationArea area{placed, false};
    const float bottom = root.document->physicalBox.height - root.pageMargins.bottom;
    if (area.box.y + area.box.height > bottom) {
        area.box.height = std::fmax(0.0f, bottom - area.box.y);
        area.cut = true;
    }
    return area;
}

}  // namespace

std::optional<DecorationArea> fileDecoration(const DOMNode* node, OFDRoot* root,
                                             PlacementInfo& placement, PathObject* path,
                                             int drawOrder, bool keepWhenCut) {
    if (ScrollObject* scroll = findEnclosingScroll(node, *root)) {
        scroll->addChild(drawOrder, path);
        return DecorationArea{path->boundary, false};
    }
    if (!keepWhenCut && !placement.documentWide && root->document != nullptr) {
        // Where the path would land: placing the element's box once more is
        // what addObject does next, and it records nothing new.
        PlacementInfo probe = placement;
        const Document& doc = *root->document;
        if (placeOnPage(doc.physicalBox.width, doc.physicalBox.height, root->pageMargins,
                        path->boundary, probe, path->breakAfter, path->pageBreak,
                        path->breakElement, root->maxPages) &&
            cutAtPageEnd(probe.box, *root).cut) {
            delete path;
            return std::nullopt;
        }
    }
    if (root->addObject(drawOrder, path, placement) != 0) return std::nullopt;
    if (placement.documentWide || root->document == nullptr) {
        return DecorationArea{path->boundary, false};
    }
    return cutAtPageEnd(path->boundary, *root);
}

float borderRadius(const DOMNode* node) {
    const char* value = firstToken(findStyleByName(node, "border-radius", false));
    float radius = 0;
    std::string unit;
    if (value == nullptr || !splitNumberUnit(value, radius, unit) || !std::isfinite(radius)) {
        return 0;
    }
    return radius;
}
