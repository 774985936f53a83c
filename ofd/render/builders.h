// The builders the render walk dispatches to, one file each. Every builder
// that makes page objects hands them over at once: to the enclosing scroll
// block when there is one, else to OFDRoot::addObject with the walk's
// placement record (which addObject overwrites with the object's placement).
// Builders that make document records (destinations, outline items, tags,
// engineering objects) read the element's own placement, never that of the
// last object placed for it: once borders exist, that is the bottom border.
#pragma once

#include <string>

#include "ofd/model/pagination.h"

struct ActionTarget;
struct DOMNode;
class BaseObject;
class OFDRoot;

// The element's background colour as one filled path (background_builder.cpp).
void drawBackground(DOMNode* node, OFDRoot* root, PlacementInfo& placement);
// The element's borders as up to four stroked paths, or one outline
// (border_builder.cpp).
void drawBorders(DOMNode* node, OFDRoot* root, PlacementInfo& placement);

// Makes one text object per measured line of the node (lines without
// characters make none; page-number objects for the two placeholders) from
// the node's styles and the line's measurements, and hands each to the node's
// scroll block or to the package record. Each line lies at the node's y plus
// the line's top; the node's lines are changed in place (top becomes the
// ascent, the alignment offset 0). Text left without lines because its font
// size is out of range is reported with a warning (text_builder.cpp).
void buildTextObject(DOMNode* node, OFDRoot* root, PlacementInfo& placement);

// An element with an "overflow" style becomes a scroll block that collects
// its descendants' objects (scroll_builder.cpp). A block inside another block
// is a child of the outer one.
void buildScrollContainer(DOMNode* node, OFDRoot* root, PlacementInfo& placement);
// Hands a finished page object over: to the scroll block enclosing the node
// when there is one, else to OFDRoot::addObject (scroll_builder.cpp).
void handOverObject(const DOMNode* node, OFDRoot* root, const int& drawOrder, BaseObject* object,
                    PlacementInfo& placement);
// img and image elements (image_builder.cpp).
void buildImageObject(DOMNode* node, OFDRoot* root, PlacementInfo& placement);
// Inline svg, as a raster image or as vector paths (svg_builder.cpp).
void buildSvg(DOMNode* node, OFDRoot* root, PlacementInfo& placement);

// An element with a "barcode" attribute draws its symbol (barcode_builder.cpp).
void buildBarcode(DOMNode* node, OFDRoot* root, PlacementInfo& placement);

// audio and video elements (media_builder.cpp).
int buildMediaObject(DOMNode* node, OFDRoot* root);
// The media kind ("Video" or "Audio") and format of a source, by the extension
// of its path part (before any "?" or "#"); the kind is left as it was for an
// unknown extension, the format when there is no dot (media_builder.cpp).
void classifyMedia(const std::string& source, std::string& kind, std::string& format);
// embed elements: document attachments (attachment_builder.cpp).
void buildAttachment(DOMNode* node, OFDRoot* root);
// A destination of the kind at the top-left corner of a placed box, on its
// page (render.cpp).
ActionTarget destinationAt(int kind, const PlacementInfo& placed);

// object elements: engineering objects (engineering_builder.cpp).
int buildEngineeringObject(DOMNode* node, OFDRoot* root, const PlacementInfo& own);

// The nav element makes nothing itself; its entries were added to the tree
// before the layout (outline_builder.cpp).
void buildNav(DOMNode* node, OFDRoot* root);
// An element with an "outline" attribute becomes an outline item
// (outline_builder.cpp).
void buildOutlineItem(DOMNode* node, OFDRoot* root, const PlacementInfo& own);

// With objectId 0: the element's custom-tag record; with the ID of a text
// object just filed: a reference to it in the nearest tag (custom_tag_builder.cpp).
void applyCustomTag(DOMNode* node, OFDRoot* root, const PlacementInfo& own, int objectId);
