// embed elements through the render walk: attachment records, their names,
// files, sizes and formats, repeated sources and the links that open them.
#include <gtest/gtest.h>

#include <string>

#include "ofd/model/attachment.h"
#include "render/render_fixture.h"

using rendertest::logHas;
using rendertest::render;

namespace {

// Wraps a fragment in the html and body elements that render expects.
std::string page(const std::string& body) {
    return "<html><body>" + body + "</body></html>";
}

// Each row gives the embed's attributes, the expected name, the part of fileLoc that follows
// "attach_" and the ID, and the expected Format. A name of "attach_" stands for a name made from
// nowhere, which must equal fileLoc. For the data: row, that is "attach_" plus the ID plus ".png".
TEST(AttachmentBuilder, NamesFilesAndFormats) {
    const struct {
        const char* attributes;
        const char* name;
        const char* fileLocSuffix;  // after "attach_" + ID
        const char* format;
    } cases[] = {
        {"src=\"data/invoice.json\" format=\"json\" name=\"发票数据\"", "发票数据", ".json",
         "json"},
        // Without a name: the last path segment of the source.
        {"src=\"data/invoice.json\" format=\"json\"", "invoice.json", ".json", "json"},
        {"src=\"https://example.com/files/report.pdf?v=2#p1\"", "report.pdf", "", ""},
        {"src=\"https://example.com\"", "attach_", "", ""},
        {"src=\"data:image/png;base64,iVBORw0KGgo=\" format=\"png\"", "attach_", ".png", "png"},
        {"src=\"notes/\"", "attach_", "", ""},
        {"src=\"a.txt\" name=\"\"", "a.txt", "", ""},
        // Only 1 to 16 letters or digits name the file's extension; the
        // Format attribute keeps what the author wrote.
        {"src=\"b.bin\" format=\"/../../x\"", "b.bin", "", "/../../x"},
        {"src=\"c.tgz\" format=\"tar.gz\"", "c.tgz", "", "tar.gz"},
        {"src=\"d.x\" format=\"abcdefghijklmnopq\"", "d.x", "", "abcdefghijklmnopq"},
        {"src=\"e.x\" format=\"abcdefghijklmnop\"", "e.x", ".abcdefghijklmnop", "abcdefghijklmnop"},
        {"src=\"f.PDF\" format=\"PDF\"", "f.PDF", ".PDF", "PDF"},
        {"src=\"g.x\" format=\"p df\"", "g.x", "", "p df"},
    };
    for (const auto& c : cases) {
        const auto r = render(page(std::string("<embed ") + c.attributes + ">"));
        ASSERT_EQ(r.document().attachments.size(), 1u) << c.attributes;
        const Attachment& a = *r.document().attachments[0];
        const std::string file = "attach_" + std::to_string(a.id);
        EXPECT_EQ(a.fileLoc, file + c.fileLocSuffix) << c.attributes;
        // A name taken from nowhere is the file's name.
        EXPECT_EQ(a.name, std::string(c.name) == "attach_" ? a.fileLoc : c.name) << c.attributes;
        EXPECT_EQ(a.format, c.format) << c.attributes;
    }
}

// A size is kept exactly as written, never reformatted, so "1e3" stays "1e3". It is emptied when
// it has a sign, surrounding spaces, a comma, hex digits, inf or NaN, or when it overflows, as
// "1e999" does.
TEST(AttachmentBuilder, SizeIsKeptOnlyAsANumberOfAtLeastZero) {
    const struct {
        const char* size;
        const char* kept;
    } cases[] = {
        {"1024", "1024"}, {"12.5", "12.5"}, {"1e3", "1e3"}, {"0", "0"},  {".5", ".5"},
        {"-1", ""},       {"abc", ""},      {" 5", ""},     {"5 ", ""},  {"inf", ""},
        {"NaN", ""},      {"0x10", ""},     {"+3", ""},     {"1,5", ""}, {"1e999", ""},
    };
    for (const auto& c : cases) {
        const auto r = render(page(std::string("<embed src=\"s.dat\" size=\"") + c.size + "\">"));
        ASSERT_EQ(r.document().attachments.size(), 1u) << c.size;
        EXPECT_EQ(r.document().attachments[0]->size, c.kept) << c.size;
    }
    EXPECT_TRUE(logHas("[LOG_WARN] embed size 'abc' is not a number of at least 0; left out"));
}

// The attachments take increasing IDs below the counter's current value. An embed's id becomes a
// GOTOA destination that carries the attachment ID, while an ordinary element's id stays a GOTO.
TEST(AttachmentBuilder, IdsComeFromTheDocumentCounterAndIdsLeadToTheAttachment) {
    const auto r =
        render(page("<div id=\"before\">x</div><embed id=\"one\" src=\"one.xml\" usage=\"data\">"
                    "<embed id=\"two\" src=\"two.xml\"><a href=\"#one\"><span>open</span></a>"));
    const Document& doc = r.document();
    ASSERT_EQ(doc.attachments.size(), 2u);
    const Attachment& one = *doc.attachments[0];
    const Attachment& two = *doc.attachments[1];
    EXPECT_LT(one.id, two.id);
    EXPECT_LT(two.id, doc.maxUnitId);
    EXPECT_EQ(one.usage, "data");
    const ActionTarget& target = doc.namedDestinations.at("#one");
    EXPECT_EQ(target.kind, ACTION_GOTOA);
    EXPECT_EQ(target.id, one.id);
    EXPECT_EQ(doc.namedDestinations.at("#two").id, two.id);
    EXPECT_EQ(doc.namedDestinations.at("#before").kind, ACTION_GOTO);
}

// The second embed with the same source makes no attachment, and its own format is not used. Its
// id opens the first attachment. The third embed has a new source but reuses the id "first", and
// the earlier mapping of that id stays.
TEST(AttachmentBuilder, ARepeatedSourceMakesNoSecondFileButItsIdOpensTheFirst) {
    const auto r = render(page(
        "<embed id=\"first\" src=\"same.csv\" format=\"csv\"><embed id=\"again\" src=\"same.csv\" "
        "format=\"txt\"><embed id=\"first\" src=\"other.csv\">"));
    const Document& doc = r.document();
    ASSERT_EQ(doc.attachments.size(), 2u);
    const int first = doc.attachments[0]->id;
    EXPECT_EQ(doc.attachments[0]->fileLoc, "attach_" + std::to_string(first) + ".csv");
    EXPECT_EQ(doc.namedDestinations.at("#first").id, first);  // the first of a name stays
    EXPECT_EQ(doc.namedDestinations.at("#again").kind, ACTION_GOTOA);
    EXPECT_EQ(doc.namedDestinations.at("#again").id, first);
    EXPECT_TRUE(
        logHas("[LOG_WARN] embed src 'same.csv' is already attached; this element leads "
               "to attachment " +
               std::to_string(first)));
}

// An audio element refused earlier leaves "notes" free for the embed. A later audio element with
// the same source is refused. The accepted video claims film.mp4, so the embed of that source is
// skipped.
TEST(AttachmentBuilder, SourcesSharedWithAudioAndVideo) {
    // A refused medium does not take its source; an accepted one does.
    const auto r = render(
        page("<audio src=\"notes\"></audio><embed src=\"notes\"><audio id=\"late\" src=\"notes\">"
             "</audio><video src=\"film.mp4\"></video><embed id=\"film\" src=\"film.mp4\">"));
    const Document& doc = r.document();
    ASSERT_EQ(doc.attachments.size(), 1u);
    EXPECT_EQ(doc.attachments[0]->source, "notes");
    EXPECT_EQ(doc.multiMedias.size(), 1u);  // the video only
    // The embed of the video's source is skipped; its id names no attachment.
    EXPECT_EQ(doc.namedDestinations.count("#film"), 0u);
    // The audio after the attachment is refused; the render walk's Goto takes its id.
    EXPECT_EQ(doc.namedDestinations.at("#late").kind, ACTION_GOTO);
    EXPECT_TRUE(logHas("[LOG_ERROR] audio/video src 'notes' already exists"));
    EXPECT_TRUE(
        logHas("[LOG_WARN] embed src 'film.mp4' is already used by an audio or video element; not "
               "attached"));
}

// Neither an empty src nor a missing src makes an attachment or uses an ID. The one attachment
// takes 3, straight after the page and its layer.
TEST(AttachmentBuilder, WithoutSourceNothingIsMadeAndNoIdUsed) {
    const auto r = render(page("<embed id=\"x\" src=\"\"><embed><embed src=\"x.bin\">"));
    const Document& doc = r.document();
    ASSERT_EQ(doc.attachments.size(), 1u);
    EXPECT_EQ(doc.attachments[0]->id, 3);  // after the page (1) and its layer (2)
    EXPECT_EQ(doc.namedDestinations.count("#x"), 0u);
    EXPECT_TRUE(logHas("[LOG_ERROR] embed src is null!"));
}

// Rendering the same source in two runs gives an attachment each time, so a source registered in
// one run is not remembered in the next.
TEST(AttachmentBuilder, EveryRunHasItsOwnRegistryOfSources) {
    for (int run = 0; run < 2; ++run) {
        const auto r = render(page("<embed src=\"per-run.json\">"));
        EXPECT_EQ(r.document().attachments.size(), 1u) << run;
    }
}

}  // namespace
