// Hostile input through the real binary: templates and data as an attacker
// would write them, and command lines that point the run at the wrong files.
#include "hostile_support.h"
#include "support/font_files.h"

using namespace hostile;

namespace {

// Empty fixture: each HostileCase given to the suite below becomes one test, named by caseName
// after the case's name field.
class HostileInput : public ::testing::TestWithParam<HostileCase> {};

// runHostileCase runs the real binary on the files the case sets up, under a time and a memory
// limit. It checks the exit status, the expected lines in the log or on standard error, and the
// package when one is due. It also checks that nothing else under the run's folder was made or
// changed.
TEST_P(HostileInput, IsRefusedOrConvertedWithinBounds) {
    runHostileCase(GetParam());
}

// Shared tail of the depth-limit message. Cases append it to their expected lines, so a line
// matches only when the refusal names the 512-level bound.
const std::string TOO_DEEP = "nesting deeper than 512 levels";

// Each HostileCase is built in the order of its fields: name, setUp, exit status, and lines
// expected in the log or on standard error. Then come whether a package is written, an optional
// package check, standard-output lines, standard-error lines and a last check. Fields left out
// keep their defaults, which are status 1 and no package.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileInput,
    ::testing::Values(
        // Data nested without bound: refused at parse time, before anything
        // recurses over it.
        HostileCase{"data_arrays_100000_deep",
                    [](Files& run) { run.dir.write("data.json", nestedArrays(100000)); },
                    1,
                    {"[LOG_ERROR] json parse error: at line 1, column 513  syntax error while "
                     "parsing value - " +
                     TOO_DEEP}},
        HostileCase{"data_objects_100000_deep",
                    [](Files& run) {
                        // Each level adds the five characters {"a":, so level n opens at column
                        // 5(n-1)+1. The 513th level, the first past the limit, opens at column
                        // 2561, the column the expected message names. In the array case above
                        // each level is one character, so it fails at column 513.
                        run.dir.write("data.json",
                                      repeat("{\"a\":", 100000) + "1" + std::string(100000, '}'));
                    },
                    1,
                    {"json parse error: at line 1, column 2561", TOO_DEEP}},
        HostileCase{"data_50000_deep_printed",
                    [](Files& run) {
                        // withTemplate wraps the body in a one-paragraph page and writes it over
                        // site/t.html. The template prints x, so the deep value would be walked if
                        // it got past parsing.
                        withTemplate(run, "{{ x }}");
                        // The value of x nests 50,000 arrays deep inside one object, far past 512
                        // levels, so the data file is refused before rendering begins.
                        run.dir.write("data.json", "{\"x\":" + nestedArrays(50000) + "}");
                    },
                    1,
                    {"[LOG_ERROR] json parsing error: ", TOO_DEEP}},
        HostileCase{"data_50000_deep_set",
                    [](Files& run) {
                        // Copying x into y and comparing the two would walk the deep value twice
                        // if it were accepted. The expected message is the same parse-time refusal
                        // as in the printing case.
                        withTemplate(run, "{% set y = x %}{{ y == x }}");
                        run.dir.write("data.json", "{\"x\":" + nestedArrays(50000) + "}");
                    },
                    1,
                    {"[LOG_ERROR] json parsing error: ", TOO_DEEP}},
        // A price list of a million articles, keyed by article number: read
        // in linear time. A key given twice keeps its first place and takes
        // the value given last, as it always did.
        HostileCase{"data_object_of_a_million_members",
                    [](Files& run) {
                        // The key "price" opens the object with "first" and is given again at the
                        // end with "last", so the rule for a key given twice can be read off the
                        // output.
                        std::string prices = "{\"price\": \"first\"";
                        // One million members, A0 to A999999. With "price" that makes 1,000,001
                        // distinct keys, the number length(prices) must print.
                        for (int i = 0; i < 1000000; ++i) {
                            prices += ",\"A" + std::to_string(i) + "\": " + std::to_string(i);
                        }
                        // This repeats the first key. The expected text shows "last" for
                        // prices.price, while the loop still lists "price" first: the first place
                        // is kept and the value replaced.
                        prices += ", \"price\": \"last\"}";
                        // The list sits under "prices", so the template reaches each member as
                        // prices.<key>.
                        run.dir.write("data.json", "{\"prices\": " + prices + "}");
                        // The loop prints keys while loop.index < 2. The expected "price A0" holds
                        // two keys, so loop.index counts from 0 here.
                        withTemplate(run,
                                     "{{ prices.price }} {{ prices.A999999 }} {{ prices.A17 }} "
                                     "{{ length(prices) }} {% for key, value in prices %}"
                                     "{% if loop.index < 2 %}{{ key }} {% endif %}{% endfor %}");
                    },
                    0,
                    {},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        // All output lands in one text on page 0. It holds "last" from the key
                        // given twice, 999999 and 17 by lookup, the 1000001 members, then the
                        // first two keys in order.
                        EXPECT_EQ(package.textsInReadingOrder(0),
                                  std::vector<std::string>{"last 999999 17 1000001 price A0"});
                    }},
        HostileCase{"template_builds_deep_values",
                    [](Files& run) {
                        // Each pass wraps x in a one-element list, so after 100,000 passes the
                        // value would be 100,001 levels deep. The render refuses it once it passes
                        // 512 levels; the data file stays the default small object.
                        withTemplate(run,
                                     "{% set x = 1 %}{% for i in range(100000) %}{% set x = [x] "
                                     "%}{% endfor %}{{ x }}");
                    },
                    1,
                    {"[LOG_ERROR] tp parsing error: value nested deeper than 512 levels at row:1 "
                     "col:"}},
        // Files the template names: only regular files inside its folder.
        HostileCase{"include_etc_hostname",
                    [](Files& run) { withTemplate(run, "{% include \"/etc/hostname\" %}"); },
                    1,
                    {"[LOG_ERROR] template include error:/etc/hostname",
                     "[LOG_ERROR] tp parsing error: include '/etc/hostname' refused: an absolute "
                     "path at row:1 col:"}},
        HostileCase{"include_data_beside_the_folder",
                    [](Files& run) { withTemplate(run, "{% include \"../data.json\" %}"); },
                    1,
                    {"[LOG_ERROR] template include error:../data.json",
                     "include '../data.json' refused: outside the template folder"}},
        HostileCase{"include_symlink_out_of_the_folder",
                    [](Files& run) {
                        // site/link.html lies inside the template folder by name, but the link
                        // points at data.json beside the folder. The expected refusal shows that
                        // the include check follows the link to its target.
                        std::filesystem::create_symlink(run.data, run.dir.file("site/link.html"));
                        // The include names the link by a relative path, so only the link's target
                        // can put it outside the folder.
                        withTemplate(run, "{% include \"link.html\" %}");
                    },
                    1,
                    {"include 'link.html' refused: outside the template folder"}},
        HostileCase{"include_proc_self_status",
                    [](Files& run) { withTemplate(run, "{% include \"/proc/self/status\" %}"); },
                    1,
                    {"include '/proc/self/status' refused: an absolute path"}},
        HostileCase{"include_fifo",
                    [](Files& run) {
                        // Opening a FIFO for reading blocks until a writer appears, and none ever
                        // does here. The case expects a refusal because the FIFO is not a regular
                        // file, and the time limit of runHostileCase ends the run if it hangs.
                        // ASSERT_EQ stops setUp if the FIFO cannot be made.
                        ASSERT_EQ(mkfifo(run.dir.file("site/pipe.html").c_str(), 0600), 0);
                        withTemplate(run, "{% include \"pipe.html\" %}");
                    },
                    1,
                    {"[LOG_ERROR] template include error:pipe.html",
                     "include 'pipe.html' refused: not a regular file"}},
        HostileCase{"config_is_a_directory",
                    [](Files& run) {
                        // The configuration path names the site folder itself; the run must refuse
                        // it as a directory instead of reading it.
                        run.config = run.dir.file("site");
                        // The folder's template stays the plain page, so only the configuration
                        // path is at fault.
                        run.dir.write("site/t.html", PLAIN_TEMPLATE);
                    },
                    1,
                    {"configuration file is a directory: "}},
        // A file name ends at a NUL: the name would open another file.
        HostileCase{"include_name_holding_a_nul",
                    [](Files& run) {
                        // small.html exists, so a name cut at its NUL would open a real file and
                        // the run would go through. The expected refusal shows that the whole name
                        // is checked.
                        run.dir.write("site/small.html", "small");
                        // The C++ text holds a backslash, a u and 0000, which the template's
                        // string literal turns into one NUL. The log prints it back as \x00.
                        withTemplate(run, "{% include \"small.html\\u0000/../x\" %}");
                    },
                    1,
                    {"[LOG_ERROR] template include error:small.html\\x00/../x\n",
                     "[LOG_ERROR] tp parsing error: include 'small.html\\x00/../x' refused: the "
                     "name holds a NUL character at row:1 col:"}},
        HostileCase{"font_path_holding_a_nul",
                    [](Files& run) {
                        // Appending '\0' to a std::string keeps the NUL and the text after it,
                        // which a C string could not. The configuration is then dumped as JSON,
                        // where the NUL travels as an escape. Two lines are expected: the refusal
                        // of the name, and the failure to load the default font it leaves behind.
                        run.defaultFont("Nul",
                                        std::string(testsupport::DEJAVU_SANS) + '\0' + "/../x");
                    },
                    1,
                    {"[LOG_ERROR] font file name holds a NUL character, refused: " +
                         std::string(testsupport::DEJAVU_SANS) + "\\x00/../x\n",
                     "[LOG_ERROR] Failed to load root font file: " +
                         std::string(testsupport::DEJAVU_SANS) + "\\x00/../x\n"}},
        HostileCase{"include_dev_zero",
                    [](Files& run) { withTemplate(run, "{% include \"/dev/zero\" %}"); },
                    1,
                    {"include '/dev/zero' refused: an absolute path"}},
        HostileCase{"include_dev_urandom_through_a_link",
                    [](Files& run) {
                        // Like the link to data.json, but the target is a device that never ends.
                        // Refusing the link as outside the folder means the device is never read.
                        std::filesystem::create_symlink("/dev/urandom",
                                                        run.dir.file("site/random.html"));
                        withTemplate(run, "{% include \"random.html\" %}");
                    },
                    1,
                    {"include 'random.html' refused: outside the template folder"}},
        // Work bounded by the limits of the run, whatever the template asks.
        HostileCase{"page_1mm_by_0_01mm_2000_paragraphs",
                    [](Files& run) {
                        // The page is 0.01 mm high. If each paragraph were about 1 mm high it
                        // would need about 100 pages, so 2,000 paragraphs would come to about
                        // 200,000, past the default limit of 100,000 pages.
                        run.dir.write("site/t.html",
                                      "<html style=\"width:1mm;height:0.01mm\"><body>" +
                                          repeat("<p>para</p>", 2000) + "</body></html>");
                    },
                    1,
                    {"[LOG_ERROR] document larger than the limit of 100000 pages"}},
        HostileCase{"page_1mm_by_0_0001mm_2000_paragraphs",
                    [](Files& run) {
                        // A page a hundred times lower again means a hundred times as many pages.
                        // The same message is expected, so the limit holds however small the page.
                        run.dir.write("site/t.html",
                                      "<html style=\"width:1mm;height:0.0001mm\"><body>" +
                                          repeat("<p>para</p>", 2000) + "</body></html>");
                    },
                    1,
                    {"[LOG_ERROR] document larger than the limit of 100000 pages"}},
        HostileCase{"pages_limit_lowered",
                    [](Files& run) {
                        // Writes a configuration whose limits section holds only pages: 3, used in
                        // place of the default configuration file.
                        run.limits({{"pages", 3}});
                        // Five divs, each forcing a page break after itself, give at least five
                        // pages, over the lowered limit of three.
                        run.dir.write(
                            "site/t.html",
                            "<html><body>" +
                                repeat("<div style=\"page-break-after: always\">p</div>", 5) +
                                "</body></html>");
                    },
                    1,
                    {"[LOG_ERROR] document larger than the limit of 3 pages"}},
        // Values past the layout engine's range name themselves, and a box
        // that reaches far past the last page names the pages limit.
        HostileCase{"aspect_ratio_4e38",
                    [](Files& run) {
                        // 4e38 is past 3.40282e+38, the largest finite single-precision float and
                        // the range the message names. The run fails naming the property and its
                        // value.
                        run.dir.write("site/t.html",
                                      "<html><body><div style=\"width: 10mm; aspect-ratio: "
                                      "4e38\">x</div></body></html>");
                    },
                    1,
                    {"[LOG_ERROR] style aspect-ratio: 4e+38 is past the range of the layout "
                     "engine (at most 3.40282e+38 either way)\n"}},
        HostileCase{"height_1e12mm",
                    [](Files& run) {
                        // Lowers the page limit to 500 so that the expected message carries a
                        // known number.
                        run.limits({{"pages", 500}});
                        // A box 1e12 mm high sits below one short paragraph. The expected lines
                        // name its layout y and its height, then the limit it reaches past.
                        run.dir.write("site/t.html",
                                      "<html><body><p>a</p><div style=\"height: 1e12mm\">x</div>"
                                      "</body></html>");
                    },
                    1,
                    {"[LOG_ERROR] box at layout y ",
                     " high, reaches past the limit of 500 pages (limits.pages) and cannot be "
                     "placed\n"}},
        HostileCase{"eight_nested_loops_of_ten",
                    [](Files& run) {
                        // The default is 64 MiB; lowered, so that a sanitizer
                        // build reaches it quickly.
                        run.limits({{"rendered_text_bytes", 1000000}});
                        // Eight nested loops of ten emit x 10^8 times, which is 100,000,000 bytes.
                        // That is a hundred times the lowered limit of 1,000,000 bytes, so the
                        // render stops on the text limit.
                        withTemplate(run, repeat("{% for a in range(10) %}", 8) + "x" +
                                              repeat("{% endfor %}", 8));
                    },
                    1,
                    {"[LOG_ERROR] tp parsing error: rendered text larger than the limit of "
                     "1000000 bytes at row:1 col:"}},
        HostileCase{
            "range_300000000",
            [](Files& run) { withTemplate(run, "{% for i in range(300000000) %}{% endfor %}"); },
            1,
            {"[LOG_ERROR] tp parsing error: range(300000000) larger than the limit of "
             "10000000 items at row:1 col:28 "}},
        HostileCase{"range_1e9_in_an_expression",
                    [](Files& run) { withTemplate(run, "{{ length(range(1000000000)) }}"); },
                    1,
                    {"range(1000000000) larger than the limit of 10000000 items at row:1 col:26 "}},
        HostileCase{"range_limit_lowered",
                    [](Files& run) {
                        // Lowers the range limit to 100 items.
                        run.limits({{"range_items", 100}});
                        // range(101) is one item past the lowered limit, so the message must name
                        // 100 rather than the default 10,000,000.
                        withTemplate(run, "{% for i in range(101) %}{% endfor %}");
                    },
                    1,
                    {"range(101) larger than the limit of 100 items"}},
        // Flex rows nested in elements with a percentage padding: the
        // engine's work doubles with every level, so the layout runs on a
        // budget. A few levels convert as ever; thirty would run for days.
        HostileCase{"percentage_padded_rows_30_deep",
                    [](Files& run) { run.dir.write("site/t.html", nestedPaddedRows(30)); },
                    1,
                    {"[LOG_ERROR] layout work larger than the limit of 1000 node layouts per "
                     "node: stopped after "}},
        HostileCase{"percentage_padded_rows_6_deep",
                    [](Files& run) { run.dir.write("site/t.html", nestedPaddedRows(6)); },
                    0,
                    {"calculate layout tree is complete: "},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        // Six levels finish within the budget, and the deepest text is laid out
                        // whole. If the work doubles with each level, six levels take about 2^6 =
                        // 64 layouts against the limit of 1000, and thirty take about 2^30.
                        EXPECT_EQ(package.textsInReadingOrder(0),
                                  std::vector<std::string>{"deepest"});
                    }},
        HostileCase{"layout_work_limit_lowered",
                    [](Files& run) {
                        // With a budget of one layout per node, even the plain default page from
                        // the Files constructor is refused, and the message must name the lowered
                        // value 1.
                        run.limits({{"layout_work_per_node", 1}});
                    },
                    1,
                    {"[LOG_ERROR] layout work larger than the limit of 1 node layouts per node"}},
        // Linear handling of attributes and class names: converts.
        HostileCase{"attributes_100000_on_one_element",
                    [](Files& run) {
                        // Attribute names without values, a0 to a99999, come to about 690,000
                        // bytes. The element ends with id="last", so the parser must get through
                        // all of them to close it.
                        std::string attributes;
                        for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i);
                        run.dir.write("site/t.html", "<html><body><p" + attributes +
                                                         " id=\"last\">text</p></body></html>");
                    },
                    0,
                    {"Total time spent: "},
                    true},
        HostileCase{"classes_100000_on_one_element",
                    [](Files& run) {
                        // The same count, this time as class names in one attribute value,
                        // separated by spaces: c0 to c99999.
                        std::string classes;
                        for (int i = 0; i < 100000; ++i) classes += " c" + std::to_string(i);
                        run.dir.write("site/t.html", "<html><body><p class=\"" + classes +
                                                         "\">text</p></body></html>");
                    },
                    0,
                    {"Total time spent: "},
                    true},
        // Characters that XML forbids never reach a part: the package stays
        // readable.
        // HarfBuzz attaches each mark looking back over the marks before it:
        // shaped whole, 200,000 marks after one letter take minutes.
        HostileCase{"combining_marks_200000_after_one_letter",
                    [](Files& run) {
                        // Makes DejaVu Sans the default font, so the marks are shaped with a font
                        // the test provides.
                        run.defaultFont("DejaVu Sans", testsupport::DEJAVU_SANS);
                        run.dir.write("data.json",
                                      "{\"marks\": \"e" + repeat("\\u0301", 200000) + "\"}");
                        withTemplate(run, "{{ marks }}");
                    },
                    0,
                    {"Total time spent: "},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        // A single text on the page: the marks stay with their letter.
                        const auto texts = package.textsInReadingOrder(0);
                        ASSERT_EQ(texts.size(), 1U);
                        // U+0301 takes two bytes in UTF-8, so one e and 200,000 marks make 1 +
                        // 400,000 = 400,001 bytes when no mark is dropped.
                        EXPECT_EQ(texts[0].size(), 1 + 2 * 200000U);  // every mark kept
                    }},
        HostileCase{"characters_xml_forbids_in_the_template",
                    [](Files& run) { withTemplate(run, "a&#1;b&#xB;c&#65535;d"); },
                    0,
                    {"Total time spent: "},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        // &#1;, &#xB; and &#65535; name characters that XML 1.0 does not allow;
                        // only the letters between them may reach the page.
                        EXPECT_EQ(package.textsInReadingOrder(0), std::vector<std::string>{"abcd"});
                    }},
        HostileCase{"characters_xml_forbids_in_data_shown_in_a_meta_element",
                    [](Files& run) {
                        // The same data value goes both into the document title, through the meta
                        // element, and into the page text, so both paths are checked.
                        run.dir.write("site/t.html",
                                      "<html><head><meta name=\"title\" content=\"{{ t }}\">"
                                      "</head><body><p>{{ t }}</p></body></html>");
                        run.dir.write("data.json", R"({"t": "a\u0001b"})");
                    },
                    0,
                    {"Total time spent: "},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        // The HTML parser shows the control character as U+FFFD.
                        const std::string& ofd = package.part("OFD.xml");
                        // No raw 0x01 byte may reach the document part where the title is written.
                        EXPECT_EQ(ofd.find('\x01'), std::string::npos);
                        // The title still begins with a, so the value is kept rather than the
                        // whole title dropped.
                        EXPECT_NE(ofd.find("<ofd:Title>a"), std::string::npos) << ofd;
                        ASSERT_EQ(package.textsInReadingOrder(0).size(), 1u);
                        // The same holds for the page's text.
                        EXPECT_EQ(package.textsInReadingOrder(0)[0].find('\x01'),
                                  std::string::npos);
                    }},
        HostileCase{"characters_xml_forbids_in_data_shown_in_an_attribute",
                    [](Files& run) {
                        withTemplate(run, "<a href=\"{{ u }}\"><span>link</span></a>");
                        // The URL carries a JSON-escaped U+0001 in its path.
                        run.dir.write("data.json", R"({"u": "https://example.com/\u0001x"})");
                    },
                    0,
                    {"Total time spent: "},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        // The page part must hold no 0x01 and still carry the link's URI prefix,
                        // so the link is kept without the character.
                        ASSERT_FALSE(package.pages.empty());
                        EXPECT_EQ(package.pages[0].xml.find('\x01'), std::string::npos);
                        EXPECT_NE(package.pages[0].xml.find("URI=\"https://example.com/"),
                                  std::string::npos)
                            << package.pages[0].xml;
                    }},
        // Values the package's schema would refuse: left out with a warning,
        // or the run refused, so that every package written is valid.
        HostileCase{
            "meta_dates_and_type_the_schema_refuses",
            [](Files& run) {
                // creation_date carries a time part, mod_date names a day past the end of
                // February, and ofd_type is in lower case. Each of these is left out with a
                // warning, while doc_usage is valid and kept.
                run.dir.write("site/t.html",
                              "<html><head><meta name=\"creation_date\" "
                              "content=\"2026-03-14T10:00:00\"><meta name=\"mod_date\" "
                              "content=\"2026-02-30\"><meta name=\"ofd_type\" content=\"ofd\">"
                              "<meta name=\"doc_usage\" content=\"Normal\"></head>"
                              "<body><p>x</p></body></html>");
            },
            0,
            {"[LOG_WARN] meta creation_date '2026-03-14T10:00:00' is not a date the "
             "package can hold (YYYY-MM-DD, a day the month has); left out\n",
             "[LOG_WARN] meta mod_date '2026-02-30' is not a date the package can hold",
             "[LOG_WARN] meta ofd_type 'ofd' is not a document type of the format (only "
             "OFD); left out\n"},
            true,
            [](const testsupport::OfdPackage& package) {
                const std::string& ofd = package.part("OFD.xml");
                // The document type still reads OFD, the value written when ofd_type is left out.
                EXPECT_NE(ofd.find("DocType=\"OFD\""), std::string::npos) << ofd;
                // No element name ending in Date appears, so neither date reached the part.
                EXPECT_EQ(ofd.find("Date>"), std::string::npos) << ofd;
                // The valid doc_usage passes through as given.
                EXPECT_NE(ofd.find("<ofd:DocUsage>Normal</ofd:DocUsage>"), std::string::npos);
            }},
        HostileCase{"link_to_a_control_character",
                    [](Files& run) { withTemplate(run, "<a href=\"&#1;\">linked</a>"); },
                    0,
                    {"[LOG_WARN] link href '?' holds only characters a package cannot hold; the "
                     "link is left out\n"},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        // One page with no Action in it: the link whose href held only a control
                        // character is dropped, while its text stays.
                        ASSERT_EQ(package.pages.size(), 1u);
                        EXPECT_EQ(package.pages[0].xml.find("Action"), std::string::npos);
                        EXPECT_EQ(package.textsInReadingOrder(0),
                                  std::vector<std::string>{"linked"});
                    },
                    {},
                    {},
                    [](const Outcome& outcome) {
                        // A last check through Outcome, run after the common ones: beside the
                        // expected warning, the log must carry no "Invalid arguments" line.
                        EXPECT_EQ(outcome.log.find("Invalid arguments"), std::string::npos);
                    }},
        HostileCase{"embed_named_by_a_control_character",
                    [](Files& run) {
                        // A real file to embed, so that only the name is at fault.
                        run.dir.write("site/note.txt", "note");
                        // The embed's name attribute holds only U+0001, which the package cannot
                        // hold.
                        withTemplate(run, "<embed src=\"note.txt\" name=\"&#1;\">x");
                    },
                    0,
                    {"[LOG_WARN] embed name '?' cannot be written in the package; the attachment "
                     "is named after its file\n"},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        const std::string& list = package.part("Doc_0/Attachs/Attachments.xml");
                        // The attachment list names the attachment after note.txt instead.
                        EXPECT_NE(list.find("Name=\"note.txt\""), std::string::npos) << list;
                    }},
        // The configuration's font name is written as the required FontName:
        // a name no reader takes would leave the text without its font.
        HostileCase{"font_name_of_10_mb",
                    [](Files& run) {
                        // A font name of 10,000,000 bytes is past the 8,000,000 a reader takes.
                        // The log shows its first 40 characters, then "..." and the full size.
                        run.defaultFont(std::string(10000000, 'F'), testsupport::DEJAVU_SANS);
                    },
                    1,
                    {"[LOG_ERROR] font name '" + std::string(40, 'F') +
                     "...' (10000000 bytes) of the configuration cannot be written in the "
                     "package: a reader takes 1 to 8000000 bytes, control characters left out\n"}},
        // Data after the first value is not read, and the log says where it begins.
        HostileCase{"data_of_two_values",
                    [](Files& run) {
                        withTemplate(run, "{{ total }}");
                        run.dir.write("data.json", "{\"total\": 100}{\"total\": 999999}");
                    },
                    0,
                    {"[LOG_WARN] data file has more after its first JSON value, from line 1, "
                     "column 15; only the first value is read: "},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        EXPECT_EQ(package.textsInReadingOrder(0), std::vector<std::string>{"100"});
                    }},
        // Text that is not UTF-8 is named with the offset of the first bad byte.
        HostileCase{"template_of_binary_bytes",
                    [](Files& run) {
                        // The literal is split after \x7f because a hex escape takes every hex
                        // digit that follows, and E is one. The explicit length 13 keeps the NUL
                        // bytes; without it the constructor would stop at the first \x00. Bytes 0
                        // to 8 are each below 0x80, so the first bad sequence is the \xff at
                        // offset 9, reported as column 10 since columns count from 1.
                        run.dir.write("site/t.html",
                                      std::string("\x7f"
                                                  "ELF\x02\x01\x01\x00\x00\xff\xfe{{",
                                                  13));
                    },
                    1,
                    {"[LOG_ERROR] tp parsing error: '",
                     "' is not valid UTF-8: first bad sequence "
                     "at byte offset 9 at row:1 col:10 "}},
        HostileCase{"data_not_utf8",
                    [](Files& run) { run.dir.write("data.json", "{\"name\": \"a\xff\"}"); },
                    1,
                    {"[LOG_ERROR] data file is not valid UTF-8: ",
                     "data.json: first bad sequence at byte offset 11"}},
        // The output must never replace an input.
        HostileCase{"output_is_the_template",
                    [](Files& run) { run.output = run.templ; },
                    1,
                    {"is the template file: refused"}},
        HostileCase{"output_is_the_data",
                    [](Files& run) { run.output = run.data; },
                    1,
                    {"is the data file: refused"}},
        HostileCase{"output_is_the_log",
                    [](Files& run) {
                        // The log file exists before the run, so runHostileCase keeps it in the
                        // comparison of the folder. It must still hold only "earlier log", and the
                        // refusal is then found on standard error.
                        run.dir.write("logs/run.log", "earlier log\n");
                        run.log = run.dir.file("logs/run.log");
                        // The output names the log by another spelling that resolves to the same
                        // file, so the refusal must compare the resolved paths, not the text of
                        // the paths.
                        run.output = run.dir.file("logs/../logs/run.log");
                    },
                    1,
                    {"is the log file: refused"}},
        HostileCase{"output_is_the_configuration",
                    [](Files& run) {
                        // limits writes config.json into the run's folder and points run.config at
                        // it. The configuration is then a file the snapshot covers, rather than
                        // the shared default.
                        run.limits({{"pages", 10}});
                        // The output names that configuration file, which must stay unchanged.
                        run.output = run.config;
                    },
                    1,
                    {"is the configuration file: refused"}}),
    caseName);

}  // namespace
