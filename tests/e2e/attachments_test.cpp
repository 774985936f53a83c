// Attachments, audio and video, engineering objects and custom tags through
// the binary: an official notice with its tagged structure, an attached data
// file, a spoken note, a site video, a bridge model and a handwritten
// signature, each reached by a link.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"

using testsupport::TempDir;

namespace {

using XmlDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

XmlDoc parse(const std::string& text) {
    return XmlDoc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS),
                  &xmlFreeDoc);
}

std::string attr(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

std::string text(const xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string out = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

std::string localName(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

// Every element of the subtree, in document order.
void eachElement(const xmlNode* node, const std::function<void(const xmlNode*)>& visit) {
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        visit(node);
        eachElement(node->children, visit);
    }
}

std::vector<const xmlNode*> elements(const XmlDoc& doc, const std::string& name) {
    std::vector<const xmlNode*> found;
    eachElement(xmlDocGetRootElement(doc.get()), [&](const xmlNode* n) {
        if (localName(n) == name) found.push_back(n);
    });
    return found;
}

std::string templateFile(const std::string& name) {
    return e2e::templatePath("official/" + name);
}

// The notice is converted once for all its tests.
class OfficialNotice : public ::testing::Test {
  protected:
    struct Converted {
        TempDir dir;
        e2e::Converted run;
    };

    static void SetUpTestSuite() {
        converted = new Converted;
        converted->run = e2e::convertOk(converted->dir, templateFile("official.html"),
                                        templateFile("official.json"), {.pages = 1});
    }
    static void TearDownTestSuite() {
        delete converted;
        converted = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(converted->run.ok); }

    const std::string& part(const std::string& name) {
        EXPECT_TRUE(package.has(name)) << name;
        static const std::string none;
        return package.has(name) ? package.part(name) : none;
    }

    static Converted* converted;
    const testsupport::OfdPackage& package = converted->run.package;
};
OfficialNotice::Converted* OfficialNotice::converted = nullptr;

TEST_F(OfficialNotice, TheAttachedFileIsInThePackage) {
    const XmlDoc attachments = parse(part("Doc_0/Attachs/Attachments.xml"));
    ASSERT_TRUE(attachments);
    const auto list = elements(attachments, "Attachment");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(attr(list[0], "Name"), "安全检查记录.csv");
    EXPECT_EQ(attr(list[0], "Format"), "csv");
    EXPECT_EQ(attr(list[0], "Usage"), "data");
    EXPECT_EQ(attr(list[0], "Size"), "141");
    EXPECT_TRUE(std::regex_match(attr(list[0], "CreationDate"),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
    const std::string file = "Doc_0/Attachs/" + text(elements(attachments, "FileLoc")[0]);
    EXPECT_EQ(file, "Doc_0/Attachs/attach_" + attr(list[0], "ID") + ".csv");
    EXPECT_EQ(part(file), testsupport::readFile(templateFile("records.csv")));
}

TEST_F(OfficialNotice, EveryLinkResolves) {
    // What each kind of link may point at.
    std::set<std::string> attachmentIds;
    const XmlDoc attachments = parse(part("Doc_0/Attachs/Attachments.xml"));
    for (const xmlNode* a : elements(attachments, "Attachment"))
        attachmentIds.insert(attr(a, "ID"));
    std::map<std::string, std::string> mediaTypes;  // ID -> Type
    std::map<std::string, std::string> mediaFiles;  // ID -> entry
    const XmlDoc resources = parse(part("Doc_0/DocumentRes.xml"));
    for (const xmlNode* m : elements(resources, "MultiMedia")) {
        mediaTypes[attr(m, "ID")] = attr(m, "Type");
        mediaFiles[attr(m, "ID")] = "Doc_0/Res/" + text(m->children);
    }
    std::set<std::string> pageIds;
    for (const auto& page : package.pages) pageIds.insert(std::to_string(page.id));

    std::map<std::string, int> kinds;
    for (const auto& page : package.pages) {
        const XmlDoc content = parse(page.xml);
        for (const xmlNode* action : elements(content, "Action")) {
            const xmlNode* target = action->children;
            ASSERT_NE(target, nullptr);
            const std::string kind = localName(target);
            ++kinds[kind];
            if (kind == "GotoA") {
                EXPECT_EQ(attachmentIds.count(attr(target, "AttachID")), 1u);
            } else if (kind == "Sound" || kind == "Movie") {
                const std::string id = attr(target, "ResourceID");
                EXPECT_EQ(mediaTypes[id], kind == "Sound" ? "Audio" : "Video") << id;
            } else if (kind == "Goto") {
                EXPECT_EQ(pageIds.count(attr(target->children, "PageID")), 1u);
            } else {
                ADD_FAILURE() << "unexpected action " << kind;
            }
        }
    }
    EXPECT_EQ(kinds,
              (std::map<std::string, int>{{"GotoA", 1}, {"Sound", 1}, {"Movie", 1}, {"Goto", 1}}));
    // The media files are in the package as the template has them.
    for (const auto& [id, entry] : mediaFiles) {
        const std::string type = mediaTypes[id];
        const std::string source = type == "Audio"   ? "note.wav"
                                   : type == "Video" ? "clip.mp4"
                                                     : "bridge.png";
        EXPECT_EQ(part(entry), testsupport::readFile(templateFile(source))) << entry;
    }
}

TEST_F(OfficialNotice, EngineeringObjectsAreReachedThroughTheExtensions) {
    const XmlDoc extensions = parse(part("Doc_0/Extensions.xml"));
    ASSERT_TRUE(extensions);
    const auto list = elements(extensions, "Extension");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(attr(list[0], "RefId"), std::to_string(package.pages[0].id));
    const std::string pagePart = "Doc_0/" + text(elements(extensions, "ExtendData")[0]);
    EXPECT_EQ(pagePart, "Doc_0/Engg/Page_0/EngineeringObject.xml");

    const XmlDoc objects = parse(part(pagePart));
    ASSERT_TRUE(objects);
    const auto engineering = elements(objects, "EngineeringObject");
    ASSERT_EQ(engineering.size(), 2u);
    EXPECT_EQ(attr(engineering[0], "Type"), "Model");
    EXPECT_EQ(attr(engineering[1], "Type"), "Handwrite");
    // The model's thumbnail is an image resource of the document.
    const auto thumbnails = elements(objects, "ImageObject");
    ASSERT_EQ(thumbnails.size(), 1u);
    EXPECT_NE(
        part("Doc_0/DocumentRes.xml")
            .find("ID=\"" + attr(thumbnails[0], "ResourceID") + "\" Format=\"png\" Type=\"Image\""),
        std::string::npos);
    // Their source files are listed by the index, not as document resources.
    const XmlDoc index = parse(part("Doc_0/Engg/EngineeringObjects.xml"));
    std::map<std::string, std::string> sources;
    for (const xmlNode* r : elements(index, "Resource"))
        sources[attr(r, "ID")] = "Doc_0/Engg/" + attr(r, "FileLoc");
    ASSERT_EQ(sources.size(), 2u);
    const char* files[] = {"bridge.pdv", "signature.pdv"};
    for (size_t i = 0; i < 2; ++i) {
        const std::string id = attr(engineering[i], "ResourceID");
        ASSERT_EQ(sources.count(id), 1u);
        std::string entry = sources[id];
        entry.replace(entry.find("Engg/../"), 8, "");
        EXPECT_EQ(part(entry), testsupport::readFile(templateFile(files[i])));
    }
    // Every ID of these parts is new in the document and below MaxUnitID.
    std::set<int> all(package.ids.begin(), package.ids.end());
    for (const char* name : {"Doc_0/Attachs/Attachments.xml", pagePart.c_str()}) {
        const XmlDoc doc = parse(part(name));
        eachElement(xmlDocGetRootElement(doc.get()), [&](const xmlNode* n) {
            const std::string id = attr(n, "ID");
            if (id.empty()) return;
            EXPECT_TRUE(all.insert(std::stoi(id)).second) << "duplicate ID " << id;
            EXPECT_LT(std::stoi(id), package.maxUnitId);
        });
    }
}

TEST_F(OfficialNotice, TagsReferToTheTextObjectsOnTheirPages) {
    const XmlDoc tags = parse(part("Doc_0/Tags/Tag_Doc.xml"));
    ASSERT_TRUE(tags);
    const xmlNode* top = xmlDocGetRootElement(tags.get());
    EXPECT_EQ(localName(top), "公文");
    EXPECT_STREQ(reinterpret_cast<const char*>(top->ns->href),
                 "http://www.ofdspec.org/eGovDoc/2013");

    std::map<int, std::map<int, std::string>> textsOnPage;  // page ID -> object ID -> text
    for (const auto& page : package.pages)
        for (const auto& item : page.texts) textsOnPage[page.id][item.id] = item.text;
    std::map<std::string, std::string> taggedText;  // tag -> its references' text
    std::vector<std::string> order;
    size_t references = 0;
    eachElement(top, [&](const xmlNode* n) {
        if (localName(n) != "ObjectRef") {
            order.push_back(localName(n));
            return;
        }
        ++references;
        EXPECT_STREQ(reinterpret_cast<const char*>(n->ns->href), "http://www.ofdspec.org/2016");
        const int page = std::stoi(attr(n, "PageRef"));
        const int object = std::stoi(text(n));
        ASSERT_EQ(textsOnPage[page].count(object), 1u) << object << " on page " << page;
        taggedText[localName(n->parent)] += textsOnPage[page][object];
    });
    EXPECT_EQ(order, (std::vector<std::string>{"公文", "页码", "发文机关标志", "发文字号", "标题",
                                               "主送机关", "正文", "附件说明", "发文机关署名",
                                               "成文日期"}));
    // The footer's page number is referenced as the text it shows on its page.
    EXPECT_EQ(taggedText["页码"], "—1—");
    EXPECT_EQ(taggedText["标题"], "关于开展城市安全隐患排查整治的通知");
    EXPECT_EQ(taggedText["发文机关标志"], "滨江市人民政府办公室文件");
    EXPECT_EQ(taggedText["成文日期"], "2026年3月5日");
    EXPECT_NE(taggedText["正文"].find("检查记录见附件。"), std::string::npos);
    EXPECT_GE(references, 12u);
    const std::string index = part("Doc_0/Tags/CustomTags.xml");
    EXPECT_NE(index.find("NameSpace=\"http://www.ofdspec.org/eGovDoc/2013\""), std::string::npos);
    EXPECT_NE(index.find("<ofd:FileLoc>Tag_Doc.xml</ofd:FileLoc>"), std::string::npos);
}

TEST(Attachments, FilesThatCannotBeFetchedAreLeftOutWithTheirLinks) {
    // An attachment, a sound, a model's thumbnail and a camera's source that
    // are not there: the package names none of them, and their links lead
    // nowhere; what was fetched stays.
    TempDir dir;
    dir.write("here.csv", "a,b\n");
    dir.write("here.pdv", "pdv");
    const std::string templ =
        dir.write("t.html",
                  "<html style=\"width: 210mm; height: 297mm\"><body>"
                  "<embed id=\"gone\" src=\"gone.csv\"><embed id=\"kept\" src=\"here.csv\">"
                  "<audio id=\"snd\" src=\"gone.wav\"></audio>"
                  "<object id=\"model\" type=\"model\" src=\"here.pdv\" thumb=\"gone.png\" "
                  "style=\"width: 20mm; height: 20mm\"></object>"
                  "<object id=\"cam\" type=\"camera\" src=\"gone.pdv\" "
                  "style=\"width: 20mm; height: 20mm\"></object>"
                  "<object id=\"hand\" type=\"handwrite\" src=\"here.pdv\" "
                  "style=\"width: 20mm; height: 20mm\"></object>"
                  "<a href=\"#gone\"><span>a</span></a><a href=\"#kept\"><span>b</span></a>"
                  "<a href=\"#snd\"><span>c</span></a><a href=\"#model\"><span>d</span></a>"
                  "<a href=\"#cam\"><span>e</span></a><a href=\"#hand\"><span>f</span></a>"
                  "</body></html>");
    const auto c = e2e::convertOk(dir, templ, dir.write("d.json", "{}"));
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    EXPECT_NE(c.log.find("[LOG_WARN] embed src 'gone.csv' could not be fetched; attachment"),
              std::string::npos)
        << c.log;
    for (const char* kind : {"(Model)", "(Camera)"}) {
        EXPECT_NE(c.log.find(std::string(kind) + " is left out: its file could not be fetched"),
                  std::string::npos)
            << c.log;
    }

    const XmlDoc attachments = parse(package.part("Doc_0/Attachs/Attachments.xml"));
    ASSERT_TRUE(attachments);
    const auto list = elements(attachments, "Attachment");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(attr(list[0], "Name"), "here.csv");
    const XmlDoc objects = parse(package.part("Doc_0/Engg/Page_0/EngineeringObject.xml"));
    ASSERT_TRUE(objects);
    const auto engineering = elements(objects, "EngineeringObject");
    ASSERT_EQ(engineering.size(), 1u);
    EXPECT_EQ(attr(engineering[0], "Type"), "Handwrite");
    const XmlDoc index = parse(package.part("Doc_0/Engg/EngineeringObjects.xml"));
    const auto sources = elements(index, "Resource");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(attr(sources[0], "ID"), attr(engineering[0], "ResourceID"));
    EXPECT_TRUE(package.has("Doc_0/" + attr(sources[0], "FileLoc").substr(3)));
    // Only the links to what is there act: the attachment and the handwriting.
    std::vector<std::string> actions;
    const XmlDoc content = parse(package.pages.at(0).xml);
    for (const xmlNode* action : elements(content, "Action"))
        actions.push_back(localName(action->children));
    EXPECT_EQ(actions, (std::vector<std::string>{"GotoA", "Goto"}));
}

TEST(Attachments, InvoiceCarriesItsOwnDataFile) {
    TempDir dir;
    const auto c = e2e::convertExampleOk(dir, "invoice");
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    const XmlDoc attachments = parse(package.part("Doc_0/Attachs/Attachments.xml"));
    ASSERT_TRUE(attachments);
    const auto list = elements(attachments, "Attachment");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(attr(list[0], "Name"), "invoice.json");
    EXPECT_EQ(attr(list[0], "Format"), "json");
    const std::string file = "Doc_0/Attachs/" + text(elements(attachments, "FileLoc")[0]);
    EXPECT_EQ(package.part(file), testsupport::readFile(std::string(PAGINOR_SOURCE_DIR) +
                                                        "/examples/invoice/invoice.json"));
}

}  // namespace
