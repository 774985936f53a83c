/*
 * Checks how page objects are written to OFD XML, and the helpers that decide what they write.
 * Each test builds an object, writes it into a fresh XML part through the written helper and
 * compares the exact text. The exact text shows which attributes appear and in what order, which
 * child elements follow, and what each kind of link destination turns into. Other tests cover what
 * an object takes from its DOM node when it is constructed: page-break requests and anchor links.
 * The last tests cover scroll blocks and their draw order, and objects that are left out whole,
 * with a logged error, when a number is not finite or a value is too long.
 */
#include "ofd/model/objects.h"

#include <gtest/gtest.h>

#include "ofd/model/document.h"
#include "ofd/model/path_object.h"
#include "ofd_test_support.h"

using ofdtest::Tree;
using ofdtest::XmlPart;

namespace {

// Writes the object under the root of a new part and returns only the serialized children, so each
// test compares exactly the object's own XML; a null page is the default.
std::string written(BaseObject& object, const Page* page = nullptr) {
    XmlPart part;
    object.write(part.root, page);
    return part.children();
}

// With a null DOM node nothing is taken from a layout box, yet Boundary and ResourceID are still
// written, as zeros.
TEST(BaseObjectWrite, ObjectWithoutNodeStillWritesItsBoundary) {
    ImageObject image(nullptr);
    image.id = 5;
    EXPECT_EQ(written(image), "<ofd:ImageObject ID=\"5\" Boundary=\"0 0 0 0\" ResourceID=\"0\"/>");
}

TEST(BaseObjectWrite, AttributesInOrderAndOnlyWhenSet) {
    ImageObject image(nullptr);
    image.id = 7;
    // A height of 1234567 is expected in full, not in exponent form, so large numbers keep every
    // digit.
    image.boundary = Box{10, 20.5f, 30, 1234567};
    image.lineWidth = 0.5f;
    image.setScaleCTM(30, 40);
    image.alpha = 0;
    image.stroke = false;
    image.strokeSet = true;
    image.dashPattern = {3, 1.5f};
    image.dashOffset = 2;
    image.hasDashOffset = true;
    image.resourceId = 12;
    EXPECT_EQ(written(image),
              "<ofd:ImageObject ID=\"7\" Boundary=\"10 20.5 30 1234567\" LineWidth=\"0.5\" "
              "CTM=\"30 0 0 40 0 0\" Alpha=\"0\" Stroke=\"false\" DashPattern=\"3 1.5\" "
              "DashOffset=\"2\" ResourceID=\"12\"/>");
    // This half shows what each flag turns off: a line width of 1e-7 is not written, alpha 255 is
    // not written though alpha 0 was, and clearing the Set and has flags drops Stroke, CTM and
    // DashOffset even though their values are still stored.
    image.lineWidth = 1e-7f;
    image.alpha = 255;
    image.strokeSet = false;
    image.hasCtm = false;
    image.dashPattern.clear();
    image.hasDashOffset = false;
    EXPECT_EQ(written(image),
              "<ofd:ImageObject ID=\"7\" Boundary=\"10 20.5 30 1234567\" ResourceID=\"12\"/>");
}

// Fill and Stroke are written as attributes once set, but a colour child follows only when its
// feature is on; with fill off, no FillColor appears.
TEST(BaseObjectWrite, ColoursOnlyWhenFillOrStrokeIsOn) {
    ImageObject image(nullptr);
    image.id = 1;
    image.fill = false;
    image.fillSet = true;
    EXPECT_EQ(written(image),
              "<ofd:ImageObject ID=\"1\" Boundary=\"0 0 0 0\" Fill=\"false\" ResourceID=\"0\"/>");
    image.fill = true;
    // The fourth value, 128, does not reach the output; Value carries only the first three
    // numbers.
    image.fillColor = Color{255, 0, 0, 128};
    image.stroke = true;
    image.strokeSet = true;
    image.strokeColor = Color{0, 0, 255, 255};
    EXPECT_EQ(written(image),
              "<ofd:ImageObject ID=\"1\" Boundary=\"0 0 0 0\" Fill=\"true\" Stroke=\"true\" "
              "ResourceID=\"0\"><ofd:FillColor Value=\"255 0 0\"/>"
              "<ofd:StrokeColor Value=\"0 0 255\"/></ofd:ImageObject>");
}

class LinkAction : public ::testing::Test {
  protected:
    // Returns the text from the first Actions element up to the image's closing tag, or an empty
    // string when no Actions was written; an Actions element makes the image non-self-closing, so
    // the closing tag is there to find.
    std::string linkTo(const std::string& href, const std::string& value = "") {
        ImageObject image(nullptr);
        image.id = 2;
        image.document = &document;
        image.linkHref = href;
        image.linkValue = value;
        const std::string xml = written(image);
        const size_t start = xml.find("<ofd:Actions");
        return start == std::string::npos
                   ? ""
                   : xml.substr(start, xml.rfind("</ofd:ImageObject>") - start);
    }

    // From the expected output, the second and third numbers come out as Left and Top, the fourth
    // as PageID and the last as AttachID or ResourceID.
    void SetUp() override {
        document.namedDestinations["#toc1"] = ActionTarget{ACTION_GOTO, 20, 35.5f, 3, 0, 0};
        document.namedDestinations["#att"] = ActionTarget{ACTION_GOTOA, 0, 0, 3, 0, 11};
        document.namedDestinations["#film"] = ActionTarget{ACTION_MOVIE, 0, 0, 3, 0, 12};
        document.namedDestinations["#song"] = ActionTarget{ACTION_SOUND, 0, 0, 3, 0, 13};
        document.namedDestinations["#eo1"] = ActionTarget{ACTION_ENGINEERING, 5, 6, 3, 0, 9};
        // Kind 7 is none of the named action kinds, so this destination writes no action.
        document.namedDestinations["#odd"] = ActionTarget{7, 5, 6, 3, 0, 9};
    }

    Document document;
};

TEST_F(LinkAction, ActionsByKindOfDestination) {
    const struct {
        const char* href;
        const char* value;
        const char* actions;
    } cases[] = {
        {"#toc1", "",
         "<ofd:Actions><ofd:Action Event=\"CLICK\"><ofd:Goto><ofd:Dest Left=\"20\" Top=\"35.5\" "
         "PageID=\"3\" Type=\"XYZ\" Zoom=\"1\"/></ofd:Goto></ofd:Action></ofd:Actions>"},
        {"#att", "",
         "<ofd:Actions><ofd:Action Event=\"CLICK\"><ofd:GotoA AttachID=\"11\" "
         "NewWindow=\"true\"/></ofd:Action></ofd:Actions>"},
        {"#film", "",
         "<ofd:Actions><ofd:Action Event=\"CLICK\"><ofd:Movie ResourceID=\"12\"/></ofd:Action>"
         "</ofd:Actions>"},
        {"#song", "",
         "<ofd:Actions><ofd:Action Event=\"CLICK\"><ofd:Sound ResourceID=\"13\"/></ofd:Action>"
         "</ofd:Actions>"},
        // An engineering object is reached at its page and position, whatever
        // follows an at sign: the format allows no action of another name.
        {"#eo1@Rotate", "90",
         "<ofd:Actions><ofd:Action Event=\"CLICK\"><ofd:Goto><ofd:Dest Left=\"5\" Top=\"6\" "
         "PageID=\"3\" Type=\"XYZ\" Zoom=\"1\"/></ofd:Goto></ofd:Action></ofd:Actions>"},
        {"#eo1@a\"/><x y=\"", "",
         "<ofd:Actions><ofd:Action Event=\"CLICK\"><ofd:Goto><ofd:Dest Left=\"5\" Top=\"6\" "
         "PageID=\"3\" Type=\"XYZ\" Zoom=\"1\"/></ofd:Goto></ofd:Action></ofd:Actions>"},
        {"#eo1", "90",
         "<ofd:Actions><ofd:Action Event=\"CLICK\"><ofd:Goto><ofd:Dest Left=\"5\" Top=\"6\" "
         "PageID=\"3\" Type=\"XYZ\" Zoom=\"1\"/></ofd:Goto></ofd:Action></ofd:Actions>"},
        // The schema wants an Action in Actions: a link that leads nowhere writes none.
        {"#nowhere", "", ""},
        {"#nowhere@Rotate", "90", ""},
        {"#odd", "", ""},  // a kind without an action element
        {"https://example.com/a?b=1&c=2", "",
         "<ofd:Actions><ofd:Action Event=\"CLICK\"><ofd:URI URI=\"https://example.com/a?b=1&amp;"
         "c=2\"/></ofd:Action></ofd:Actions>"},
        {"#", "",
         "<ofd:Actions><ofd:Action Event=\"CLICK\"><ofd:URI URI=\"#\"/></ofd:Action>"
         "</ofd:Actions>"},
    };
    // A destination in the map decides the action by its kind. Text after an at sign is dropped,
    // so even markup there never reaches the XML. An href that is not in the map writes nothing,
    // but a lone "#" and an outside address become URI actions, with the ampersand escaped.
    for (const auto& c : cases) EXPECT_EQ(linkTo(c.href, c.value), c.actions) << c.href;
}

// A clip area that draws a rectangle path.
class RectClip : public ClipArea {
  public:
    // Returns 0 so the object's write carries on; the path shows where the clip's output lands
    // inside the Clips, Clip and Area elements.
    int write(XmlElement area, const Page*) override {
        const XmlElement path = createChild(area, "Path", "");
        createChild(path, "AbbreviatedData", "M 0 0 L 1 0 L 1 1 C");
        return 0;
    }
};

// Actions, a clip and a fill colour are set together so their positions in one output can be
// compared: Actions first, then Clips, then FillColor.
TEST(BaseObjectWrite, ChildrenInTheSchemasOrder) {
    Document document;
    ImageObject image(nullptr);
    image.id = 3;
    image.document = &document;
    image.linkHref = "https://x";
    image.clip = std::make_unique<RectClip>();
    image.fill = true;
    image.fillSet = true;
    const std::string xml = written(image);
    const size_t actions = xml.find("<ofd:Actions>");
    const size_t clips = xml.find("<ofd:Clips><ofd:Clip><ofd:Area><ofd:Path>");
    const size_t fill = xml.find("<ofd:FillColor");
    ASSERT_NE(actions, std::string::npos) << xml;
    ASSERT_NE(clips, std::string::npos) << xml;
    ASSERT_NE(fill, std::string::npos) << xml;
    EXPECT_LT(actions, clips);
    EXPECT_LT(clips, fill);
}

// The ImageObject constructor looks at page-break styles on its node's ancestors. It sets
// pageBreak and breakAfter, and breakElement names the element whose style decided. A before
// request wins over an after request, even when before is on the ancestor and after is on the
// nearer element. A nearer auto cancels an inherited request, and values other than always ask for
// nothing.
TEST(PageBreakRequest, NearestDeclarationsDecide) {
    const struct {
        const char* name;
        const char* outerAfter;
        const char* outerBefore;
        const char* innerAfter;
        const char* innerBefore;
        bool pageBreak;
        bool breakAfter;
        bool fromInner;
    } cases[] = {
        {"none", nullptr, nullptr, nullptr, nullptr, false, false, false},
        {"after on the element", nullptr, nullptr, "always", nullptr, true, true, true},
        {"before on the element", nullptr, nullptr, nullptr, "always", true, false, true},
        {"both on one element: before wins", nullptr, nullptr, "always", "always", true, false,
         true},
        {"before on the ancestor wins over after", nullptr, "always", "always", nullptr, true,
         false, false},
        {"inherited from the ancestor", nullptr, "always", nullptr, nullptr, true, false, false},
        {"nearer auto cancels", nullptr, "always", nullptr, "auto", false, false, false},
        {"other values ask for nothing", "left", nullptr, nullptr, nullptr, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree(createDOMNode(TAG_DOCUMENT));
        DOMNode* outer = ofdtest::child(tree.get(), TAG_DIV);
        DOMNode* inner = ofdtest::child(outer, TAG_P);
        DOMNode* text = ofdtest::child(inner, TAG_TEXT);
        // The text node's box is what the constructor copies: its y becomes boundary.y and its
        // height becomes layoutBox.height, as the two last checks show.
        text->box = Box{1, 2, 3, 4};
        if (c.outerAfter) addStyle(outer, "page-break-after", 1, {c.outerAfter});
        if (c.outerBefore) addStyle(outer, "page-break-before", 1, {c.outerBefore});
        if (c.innerAfter) addStyle(inner, "page-break-after", 1, {c.innerAfter});
        if (c.innerBefore) addStyle(inner, "page-break-before", 1, {c.innerBefore});
        ImageObject object(text);
        EXPECT_EQ(object.pageBreak, c.pageBreak);
        EXPECT_EQ(object.breakAfter, c.breakAfter);
        if (c.pageBreak) {
            EXPECT_EQ(object.breakElement, c.fromInner ? inner : outer);
        }
        EXPECT_FLOAT_EQ(object.boundary.y, 2);
        EXPECT_FLOAT_EQ(object.layoutBox.height, 4);
    }
}

TEST(AnchorLink, NearestEnclosingAElementBelowTheBody) {
    Tree tree(createDOMNode(TAG_DOCUMENT));
    DOMNode* outerA = ofdtest::child(tree.get(), TAG_A);
    ofdtest::attribute(outerA, "href", "#above-body");
    DOMNode* body = ofdtest::child(outerA, TAG_BODY);
    DOMNode* a = ofdtest::child(body, TAG_A);
    ofdtest::attribute(a, "href", "#eo1@Rotate");
    ofdtest::attribute(a, "value", "90");
    DOMNode* innerA = ofdtest::child(a, TAG_A);  // no href: stops the search
    DOMNode* span = ofdtest::child(a, TAG_SPAN);
    DOMNode* text = ofdtest::child(span, TAG_TEXT);
    DOMNode* inInner = ofdtest::child(innerA, TAG_TEXT);
    // This text sits directly in the body. The only a element above it is outside the body, so no
    // link is taken.
    DOMNode* bodyText = ofdtest::child(body, TAG_TEXT);

    ImageObject linked(nullptr);
    // The search goes up from the text through the span to the nearest a element, and copies both
    // its href and its value attribute.
    copyAnchorLink(text, &linked);
    EXPECT_EQ(linked.linkHref, "#eo1@Rotate");
    EXPECT_EQ(linked.linkValue, "90");
    ImageObject inner(nullptr);
    copyAnchorLink(inInner, &inner);
    // The a element without href is nearer than the linked one, and it ends the search with no
    // link.
    EXPECT_EQ(inner.linkHref, "");
    ImageObject outside(nullptr);
    copyAnchorLink(bodyText, &outside);
    EXPECT_EQ(outside.linkHref, "");
}

// A target of characters XML forbids only would be written as a URI action
// without its required URI: such a link makes no action at all.
TEST(AnchorLink, TargetOfForbiddenCharactersOnlyMakesNoLink) {
    Tree tree(createDOMNode(TAG_DOCUMENT));
    DOMNode* body = ofdtest::child(tree.get(), TAG_BODY);
    DOMNode* a = ofdtest::child(body, TAG_A);
    ofdtest::attribute(a, "href", "\x01\x02");
    DOMNode* text = ofdtest::child(a, TAG_TEXT);
    ImageObject object(nullptr);
    copyAnchorLink(text, &object);
    EXPECT_EQ(object.linkHref, "");
    // A target is refused only when none of its characters can be written. One writable character,
    // as in "a\x01", is enough.
    EXPECT_FALSE(hasWritableTarget("\x01\x02"));
    EXPECT_FALSE(hasWritableTarget("\xef\xbf\xbe"));
    EXPECT_TRUE(hasWritableTarget("a\x01"));
    EXPECT_TRUE(hasWritableTarget(""));  // no link, nothing to refuse
}

TEST(ScrollBlock, WritesAPageBlockWithItsChildrenInDrawOrder) {
    Document document;
    auto block = std::make_unique<ScrollObject>(nullptr);
    block->document = &document;
    // The block takes ID 1 from the counter, so its children get IDs 2 and 3 in the order addChild
    // is called, not in their draw order.
    block->id = document.maxUnitId++;
    auto* front = new ImageObject(nullptr);
    auto* back = new ImageObject(nullptr);
    block->addChild(4, front);
    block->addChild(1, back);
    EXPECT_EQ(front->id, 2);
    EXPECT_EQ(back->id, 3);
    EXPECT_EQ(front->document, &document);
    // Children are written by ascending draw-order key, so back (key 1, ID 3) comes before front
    // (key 4, ID 2).
    EXPECT_EQ(written(*block),
              "<ofd:PageBlock ID=\"1\"><ofd:ImageObject ID=\"3\" Boundary=\"0 0 0 0\" "
              "ResourceID=\"0\"/><ofd:ImageObject ID=\"2\" Boundary=\"0 0 0 0\" "
              "ResourceID=\"0\"/></ofd:PageBlock>");
    // A null child is ignored: the block still holds two children.
    block->addChild(4, nullptr);
    EXPECT_EQ(block->children.size(), 2u);
}

TEST(BaseObjectWrite, NonFiniteNumbersLeaveTheObjectOut) {
    const std::string log = ofdtest::logOf([] {
        ImageObject image(nullptr);
        image.id = 4;
        image.setScaleCTM(1, 1);
        // A NaN in one CTM entry is enough: the object writes nothing, and an error naming its
        // kind and ID is logged.
        image.ctm[4] = std::numeric_limits<float>::quiet_NaN();
        return written(image).empty();
    });
    EXPECT_NE(log.find("[LOG_ERROR] image object 4 has a number that is not finite; left out"),
              std::string::npos)
        << log;
}

// A page object one of whose values is too long for a reader would draw
// something else without it: nothing of it is written. Inside a scroll block
// only that object goes, the block and its other objects stay.
TEST(PageObjectWrite, ObjectWithAValueTooLongForAReaderIsLeftOutWhole) {
    const std::string log = ofdtest::logOf([] {
        Document document;
        const auto longPath = [] {
            auto* path = new PathObject(nullptr);
            // Adds one segment at a time until the commands just exceed MAX_XML_VALUE_BYTES, so
            // the path is only barely too long.
            for (int i = 0; path->commandBytes() <= MAX_XML_VALUE_BYTES; ++i) {
                path->lineTo({static_cast<float>(i), 1});
            }
            return path;
        };
        ScrollObject block(nullptr);
        block.document = &document;
        block.id = document.maxUnitId++;
        // Added first, this long path takes ID 2 and the short one takes ID 3; only ID 3 should
        // appear inside the block.
        block.addChild(1, longPath());
        auto* shortPath = new PathObject(nullptr);
        shortPath->line(0, 0, 1, 1);
        block.addChild(2, shortPath);
        std::unique_ptr<PathObject> alone(longPath());
        // The path written on its own gets ID 7 by hand, so its error message can be told apart
        // from the one for ID 2.
        alone->id = 7;
        ImageObject after(nullptr);
        after.id = 9;
        XmlPart part;
        // Three writes in a row: the long paths drop out, and the image after them is still
        // written, so a left-out object does not stop the rest of the page.
        writePageObject(part.root, block, nullptr);
        writePageObject(part.root, *alone, nullptr);
        writePageObject(part.root, after, nullptr);
        const std::string written = part.children();
        return written.starts_with("<ofd:PageBlock ID=\"1\"><ofd:PathObject ID=\"3\"") &&
               written.find("ID=\"2\"") == std::string::npos &&
               written.find("ID=\"7\"") == std::string::npos &&
               written.ends_with(
                   "</ofd:PageBlock><ofd:ImageObject ID=\"9\" Boundary=\"0 0 0 0\" "
                   "ResourceID=\"0\"/>");
    });
    for (const char* id : {"2", "7"}) {
        EXPECT_NE(log.find(std::string("[LOG_ERROR] page object ") + id +
                           " is left out: a value of it is too long for a reader\n"),
                  std::string::npos)
            << log;
    }
    // The part-level message about AbbreviatedData is expected once for each of the two long
    // paths.
    EXPECT_EQ(ofdtest::countOf(log,
                               "[LOG_ERROR] XML part ofd:Page: the text of "
                               "ofd:AbbreviatedData is 8000"),
              2)
        << log;
}

}  // namespace
