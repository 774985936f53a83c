// Images: img and image elements shown from a fetched picture.
#include "ofd/render/builders.h"

#include <string>
#include <string_view>

#include "base/logger.h"
#include "htmlcss/css_tokenizer.h"
#include "layout/css_property_ids.h"
#include "layout/dom.h"
#include "ofd/fetch/loader.h"
#include "ofd/model/objects.h"
#include "ofd/model/ofd_root.h"
#include "ofd/xml/xml_helpers.h"

namespace {

bool isKnownFormat(const std::string& format) {
    for (const char* known : {"png", "jpg", "jpeg", "bmp", "gif", "tif", "tiff"}) {
        if (format == known) return true;
    }
    return false;
}

// The picture's format as its source names it: the extension of the path
// (before any query or fragment) or a data URL's media type, when it is one
// of the formats a reader knows; else "png".
std::string imageFormatOf(const std::string& source) {
    std::string format;
    if (source.starts_with("data:image/")) {
        // The media type: "data:image/jpeg;base64,..." names jpeg.
        const size_t start = std::string_view("data:image/").size();
        const size_t end = source.find_first_of(";,", start);
        format = htmlcss::toAsciiLower(std::string_view(source).substr(
            start, end == std::string::npos ? std::string::npos : end - start));
    } else {
        // The extension of the path, before any query or fragment.
        std::string_view path(source);
        path = path.substr(0, path.find_first_of("?#"));
        const size_t scheme = path.find("://");
        if (scheme != std::string_view::npos) {
            const size_t slash = path.find('/', scheme + 3);
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash);
        }
        const size_t dot = path.rfind('.');
        const size_t slash = path.rfind('/');
        if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
            format = htmlcss::toAsciiLower(path.substr(dot + 1));
        }
    }
    return isKnownFormat(format) ? format : "png";
}

}  // namespace

void buildImageObject(DOMNode* node, OFDRoot* root, PlacementInfo& placement) {
    const char* source = findAttribute(node, "src", true);
    if (source == nullptr || *source == 0) {
        logMessage(LOG_ERROR, "img src is null!");
        return;
    }
    // The layout does not know a picture's own size: without both lengths in
    // its style an image has no area and shows nothing, unless the layout
    // stretches it over its container (and so out of its proportions).
    const bool sized = findStyleById(node, CSS_WIDTH, false) != nullptr &&
                       findStyleById(node, CSS_HEIGHT, false) != nullptr;
    if (!(node->box.width > 0) || !(node->box.height > 0)) {
        if (!sized) {
            logWarnFormat("img without width or height in its style has an empty box: %s",
                          describeSource(source).c_str());
        }
        return;
    }
    if (!sized) {
        logWarnFormat("img without width or height in its style is stretched over %s x %s: %s",
                      formatNumber(node->box.width).c_str(), formatNumber(node->box.height).c_str(),
                      describeSource(source).c_str());
    }

    auto* image = new ImageObject(node);
    copyAnchorLink(node, image);
    image->setScaleCTM(node->box.width, node->box.height);
    image->resourceId = root->getOrAddMedia(source, imageFormatOf(source), "Image");
    handOverObject(node, root, DRAW_ORDER_FRONT, image, placement);
}
