// Binding of the node tree to the flexbox tree: one Yoga node per DOMNode, each
// given the layout-relevant CSS declarations of its node.
//
// Lengths are plain numbers in the layout unit (the unit of the page size):
// unit tokens other than "%" are ignored.
#pragma once

#include <yoga/Yoga.h>

#include <string_view>
#include <unordered_map>

#include "layout/dom.h"

// Reads one declaration's tokens and sets the matching Yoga style value.
using StyleSetter = void (*)(const StyleAttribute* style, YGNodeRef node);

// Property name to setter; filled before main runs and never changed.
extern const std::unordered_map<std::string_view, StyleSetter> styleSetters;

void setYogaWidth(const StyleAttribute* style, YGNodeRef node);
void setYogaHeight(const StyleAttribute* style, YGNodeRef node);
void setYogaFlexDirection(const StyleAttribute* style, YGNodeRef node);
void setYogaJustifyContent(const StyleAttribute* style, YGNodeRef node);
void setYogaAlignItems(const StyleAttribute* style, YGNodeRef node);
void setYogaAlignSelf(const StyleAttribute* style, YGNodeRef node);
void setYogaAlignContent(const StyleAttribute* style, YGNodeRef node);
void setYogaPositionType(const StyleAttribute* style, YGNodeRef node);
void setYogaPosition(const StyleAttribute* style, YGNodeRef node);
void setYogaMargin(const StyleAttribute* style, YGNodeRef node);
void setYogaPadding(const StyleAttribute* style, YGNodeRef node);
void setYogaFlex(const StyleAttribute* style, YGNodeRef node);
void setYogaFlexWrap(const StyleAttribute* style, YGNodeRef node);
void setYogaFlexGrow(const StyleAttribute* style, YGNodeRef node);
void setYogaFlexShrink(const StyleAttribute* style, YGNodeRef node);
void setYogaFlexBasis(const StyleAttribute* style, YGNodeRef node);
void setYogaMinMaxSize(const StyleAttribute* style, YGNodeRef node);
void setYogaAspectRatio(const StyleAttribute* style, YGNodeRef node);
void setYogaDirection(const StyleAttribute* style, YGNodeRef node);
void setYogaDisplay(const StyleAttribute* style, YGNodeRef node);
void setYogaOverflow(const StyleAttribute* style, YGNodeRef node);
void setYogaGap(const StyleAttribute* style, YGNodeRef node);

// Applies a node's declarations in list order (the list is newest first, so
// when two set the same value the one with the lower property number wins);
// stops at the first declaration without a value list. False, with an error
// naming the property and its value, at a number past the layout engine's
// range (a float: beyond FLT_MAX it would be infinite); nothing more is applied.
bool applyStyles(const StyleAttribute* styles, YGNodeRef node);

// Binds node (whose Yoga node is yogaNode), its descendants and its following
// siblings: sets each Yoga node's context to its DOMNode, applies the styles,
// gives measured text nodes the text measure function, creates the Yoga nodes
// of children in document order and copies the layout result pointer down.
// The children of an element at the depth cap go under a root of their own
// until CappedLayouts::finish (see capped_layout.h), which the caller runs
// after laying the tree out. False when a style was refused (applyStyles):
// the binding stops there, and the tree must not be laid out.
bool bindLayout(DOMNode* node, YGNodeRef yogaNode);

// A new configuration for the root node of a page's flexbox tree: point scale
// factor 2, every erratum of the engine, web defaults. The caller frees it
// (YGConfigFree); the nodes that bindLayout adds use a configuration of their own.
YGConfigRef newRootConfig();

// Frees a flexbox tree without recursion and in linear time (freeing a node
// one child at a time, as YGNodeFreeRecursive does, is quadratic on wide
// nodes): each node's children are detached at once, then the node is freed.
// Accepts null.
void freeLayoutTree(YGNodeRef root);
