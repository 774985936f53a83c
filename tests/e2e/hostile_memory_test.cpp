// Memory running out, wherever in the run it happens: each input runs under
// several limits on address space, from one that leaves too little to read
// the data to one that lets the run through. At the lower ones memory runs
// out while the data is parsed or the template rendered, further up while
// the HTML is laid out and drawn, while the parts are written (the blank
// pages of a tall box are made then) or while everything is freed. Each run
// either writes a valid package (status 0) or fails with a reason in the log
// and leaves nothing (status 1): never an abort, never a package or a
// temporary file left by a failed run. Where each limit falls depends on the
// machine (its processors, its fonts); every run must end cleanly anyway.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "hostile_support.h"

using namespace hostile;

namespace {

class HostileOutOfMemory : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileOutOfMemory, EndsCleanly) {
    runHostileCase(GetParam());
}

// 17 MB of data: 300,000 small objects.
void writeRows(Files& run) {
    std::string data = "{\"name\": \"x\", \"rows\": [";
    for (int i = 0; i < 300000; ++i) {
        if (i != 0) data += ", ";
        data += "{\"id\": " + std::to_string(i) + ", \"name\": \"row " + std::to_string(i) +
                "\", \"tags\": [\"a\", \"b\"]}";
    }
    data += "]}";
    run.dir.write("data.json", data);
}

struct Input {
    const char* name;
    std::function<void(Files&)> setUp;
    std::vector<unsigned> limitsMb;
};

std::vector<HostileCase> cases() {
    const std::vector<Input> inputs = {
        // The data is read whole, then freed before the package is written.
        {"data_read", writeRows, {150, 200, 250, 300, 350}},
        // 20,000 paragraphs from the data: about 650 pages to lay out.
        {"rows_rendered",
         [](Files& run) {
             writeRows(run);
             run.dir.write("site/t.html",
                           "<html><body>{% for r in rows %}{% if r.id < 20000 %}<p>{{ r.name }} "
                           "{{ r.tags }}</p>{% endif %}{% endfor %}</body></html>");
         },
         {200, 260, 290, 320, 360}},
        // One box 50,000 pages tall: little to lay out, a blank page part
        // each to write.
        {"blank_pages",
         [](Files& run) {
             run.dir.write("data.json", "{}");
             run.dir.write("site/t.html",
                           "<html><body><p>start</p><div style=\"height: 15000000mm\"></div>"
                           "<p>end</p></body></html>");
         },
         {140, 150, 160, 170, 180, 200}},
    };
    // The names of the cases, for as long as the test program runs.
    static std::deque<std::string> names;
    std::vector<HostileCase> rows;
    for (const Input& input : inputs) {
        for (const unsigned limit : input.limitsMb) {
            HostileCase row;
            row.name = names.emplace_back(std::string(input.name) + "_" + std::to_string(limit) +
                                          "mb")
                           .c_str();
            row.setUp = input.setUp;
            row.addressSpaceMb = limit;
            rows.push_back(row);
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, HostileOutOfMemory, ::testing::ValuesIn(cases()), caseName);

}  // namespace
