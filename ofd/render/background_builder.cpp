// Backgrounds: the element's background colour as one filled path.
#include <algorithm>

#include "layout/css_property_ids.h"
#include "layout/css_values.h"
#include "layout/dom.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/path_object.h"
#include "ofd/render/builders.h"
#include "ofd/render/element_decoration.h"

void drawBackground(DOMNode* node, OFDRoot* root, PlacementInfo& placement) {
    if (node == nullptr || root == nullptr) return;
    const TokenList* value = findStyleById(node, CSS_BACKGROUND_COLOR, false);
    if (value == nullptr) value = findStyleByName(node, "background", false);
    // Only a colour is painted: "none", "transparent", "url(...)" and the
    // like paint nothing (not an opaque black box under the text).
    Color color;
    if (!parseColor(value, color) || color.a <= 0) return;

    auto* path = new PathObject(node);
    path->fill = true;
    path->fillSet = true;
    path->stroke = false;
    path->strokeSet = true;
    path->fillColor = color;
    path->alpha = std::min(color.a, 255);
    const std::optional<DecorationArea> area =
        fileDecoration(node, root, placement, path, DRAW_ORDER_BACK);
    if (!area) return;

    // The fill covers the element's box, which is also its boundary.
    path->boundary = area->box;
    const Box local{0, 0, area->box.width, area->box.height};
    const float radius = borderRadius(node);
    if (area->cut) {
        path->openBottomOutline(local, radius);
        path->close();
    } else {
        path->boxOutline(local, radius);
    }
}
