// The paragraphs of the report workload, shared by the benchmarks that use it.
#pragma once

#include <string>

namespace reportbench {

// Paragraphs of one to four lines, Chinese and Latin pieces in turn, with a
// number so that no two are alike.
inline std::string paragraph(int index) {
    static const char* const pieces[] = {
        "本年度营业收入较上年同期增长百分之十二，",
        "net revenue grew in every region, ",
        "主要得益于新产品线的推出和渠道的拓展。",
        "operating costs stayed within the budget approved by the board. ",
        "公司将继续加大研发投入，提升核心竞争力，",
        "see the notes to the accounts for details. ",
    };
    std::string text = "第" + std::to_string(index + 1) + "段 ";
    const int count = 1 + (index * 5 % 3);
    for (int k = 0; k < count; ++k) text += pieces[(index + k) % 6];
    return text;
}

}  // namespace reportbench
