// The template functions through the engine: a template calls each function.
#include <chrono>
#include <ctime>
#include <regex>

#include "base/utf8.h"
#include "stage_harness.h"

namespace {

using stagetest::expectRows;
using stagetest::StageEnv;

TEST(BindFun, SetsTrimmingDelimitersAndLineStatements) {
    StageEnv stage;
    EXPECT_EQ(stage.render("<ul>\n  {% for x in xs %}\n  <li>{{ x }}</li>\n  {% endfor %}\n</ul>\n"
                           "## if true\nline\n## endif\n  {# note #}\n{{- \"  end\" }}\n",
                           R"({"xs": [1, 2]})"),
              "<ul>\n  <li>1</li>\n  <li>2</li>\n</ul>\nline\n  end\n");
    // HTML is written as it is: no escaping.
    EXPECT_EQ(stage.render("{{ html }}", R"({"html": "<b>&amp;</b>"})"), "<b>&amp;</b>");
}

std::string localTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}

TEST(TemplateNow, FormatsTheLocalTime) {
    StageEnv stage;
    const struct {
        const char* pattern;
        const char* strftimeFormat;
    } rows[] = {
        {"YYYY-MM-DD HH:mm:SS", "%Y-%m-%d %H:%M:%S"},
        {"YYYY年MM月DD日", "%Y年%m月%d日"},
        {"YYYYMMDD", "%Y%m%d"},
        {"YY/HH", "YY/%H"},
        // Every field as put_time writes it, modifiers too.
        {"%c|%Ey|%Od|%%|%j|%e", "%c|%Ey|%Od|%%|%j|%e"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pattern);
        const std::string before = localTime(row.strftimeFormat);
        const std::string out = stage.render(std::string("{{ now(\"") + row.pattern + "\") }}");
        const std::string after = localTime(row.strftimeFormat);
        EXPECT_TRUE(out == before || out == after) << out;
    }
    EXPECT_TRUE(std::regex_match(stage.render(R"({{ now("YYYY-MM-DD HH:mm:SS") }})"),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
    EXPECT_TRUE(std::regex_match(stage.render(R"({{ now("YYYYMMDD") }})"), std::regex(R"(\d{8})")));
}

TEST(TemplateNow, ReplacesThePlaceholdersInOrder) {
    expectRows({
        // MM then mm: "MMmm" → "%mmm" → "%%Mm", which put_time writes as "%Mm".
        {R"(now("MMmm"))", "%Mm"},
        // HH again and again from the start: "HHH" → "%HH" → "%%H".
        {R"(now("HHH"))", "%H"},
        // "YYYYYYYY" → "%YYYYY" → "%%YY".
        {R"(now("YYYYYYYY"))", "%YY"},
        {R"(now(""))", ""},
        {R"(now("100%%"))", "100%"},
        // A field cut off at the end ends the text, as in put_time.
        {R"(now("100%"))", "100"},
        {R"(now("ab%E"))", "ab"},
    });
}

// One pass over the pattern: a long one from the data takes no longer than
// its length, where searching again from the start each time took minutes.
TEST(TemplateNow, TakesTimeLinearInThePattern) {
    StageEnv stage;
    const auto start = std::chrono::steady_clock::now();
    // 1,000,001 H: each replacement joins the next H, leaving 1,000,000 '%'
    // and an H, which put_time writes as half as many '%' and the H.
    const std::string out =
        stage.render("{{ now(p) }}", FifoJson{{"p", std::string(1000001, 'H')}}.dump());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(out, std::string(500000, '%') + "H");
    // A bound against the minutes of the old way, not a speed.
    EXPECT_LT(seconds, 60.0);
}

// Functions whose text can be far longer than their arguments refuse it
// before it is made when it would not fit in the room left for values.
TEST(TemplateFunctions, RefuseTextsPastTheValuesCap) {
    StageEnv stage;
    stage.env.setMaxValueBytes(1000);
    std::string fields;
    for (int i = 0; i < 50; ++i) fields += "%c";  // 100 bytes, 1,200 of text
    const std::string data = FifoJson{{"fields", fields}, {"s", std::string(1500, 's')}}.dump();
    for (const char* call : {"now(fields)", "substr(s, 0, 1001)", "randcn(201)"}) {
        SCOPED_TRACE(call);
        stage.errors.clear();
        EXPECT_FALSE(
            stage.env.renderString(std::string("{{ ") + call + " }}", FifoJson::parse(data)));
        ASSERT_EQ(stage.errors.size(), 1u);
        EXPECT_EQ(stage.errors[0].message,
                  "values built by the template larger than the limit of 1000 bytes");
    }
    EXPECT_EQ(stage.render("{{ length(substr(s, 1, 1000)) }} {{ length(randcn(200)) }}", data),
              "1000 1000");
}

// randcn's random draws cost more than its text's bytes; each call counts them.
TEST(TemplateFunctions, CountTheirWork) {
    StageEnv stage;
    stage.env.setMaxWork(20000);
    EXPECT_EQ(stage.render("{% set r = randcn(100) %}{{ length(r) }}"), "500");
    stage.errors.clear();
    EXPECT_FALSE(stage.env.renderString(
        "{% for i in range(2) %}{% set r = randcn(100) %}{% endfor %}", FifoJson::object()));
    ASSERT_EQ(stage.errors.size(), 1u);
    EXPECT_EQ(stage.errors[0].message, "template work larger than the limit of 20000 units");
}

TEST(TemplateFirststr, TestsThePrefixByCharacters) {
    expectRows({
        {R"(firststr("中文", "中"))", "true"},
        {R"(firststr("abc", "bc"))", "false"},
        {R"(firststr("abc", ""))", "true"},
        {R"(firststr("", "a"))", "false"},
        {R"(firststr("ab", "abc"))", "false"},
    });
    StageEnv stage;
    EXPECT_EQ(stage.render(R"({% if firststr(code, "INV") %}invoice{% endif %})",
                           R"({"code": "INV-001"})"),
              "invoice");
}

TEST(TemplateSubstr, CutsByCharactersAndClamps) {
    expectRows({
        {R"(substr("abcdef", 2, 3))", "cde"},
        {R"(substr("abc", 0, 3))", "abc"},
        {R"(substr("abc", -1, 1))", ""},
        {R"(substr("abc", 1, -1))", ""},
        {R"(substr("abc", 3, 1))", ""},
        {R"(substr("abc", 1, 100))", "bc"},
        {R"(substr("abc", 0, 0))", ""},
        {R"(substr("中文字", 1, 5))", "文字"},
        {R"(substr("中文字", 3, 1))", ""},
        {R"(substr("中文字", 5, 1))", ""},
        {R"(substr("中文字", 0, 2))", "中文"},
        {R"(substr("abcdef", 1.9, 2))", "bc"},
        {R"(substr("abcdef", true, 2))", "bc"},
        {R"(substr("abcdef", false, 2.7))", "ab"},
        {R"(substr("", 0, 1))", ""},
        // ASCII is passed over eight bytes at a time, up to the first other character.
        {R"(substr("abcdefghij中文klmnopqrstu", 11, 3))", "文kl"},
        {R"(substr("abcdefghijklmnopqrstuvwxyz", 17, 3))", "rst"},
        {R"(substr("abcdefgh", 8, 1))", ""},
    });
}

TEST(TemplateSubstr, WithTwoArgumentsIsNoKnownFunction) {
    StageEnv stage;
    EXPECT_FALSE(stage.env.renderString(R"({{ substr("abc", 1) }})", FifoJson::object()));
    ASSERT_EQ(stage.errors.size(), 1u);
    EXPECT_EQ(stage.errors[0].kind, "parser_error");
    EXPECT_EQ(stage.errors[0].message, "unknown function substr");
}

TEST(TemplateRmb, WritesCapitalMoneyWords) {
    expectRows({
        {"rmb(0)", "零元整"},
        {"rmb(0.05)", "零元零伍分"},
        {"rmb(0.5)", "零元伍角"},
        {"rmb(1.55)", "壹元伍角伍分"},
        {"rmb(10)", "壹拾元整"},
        {"rmb(10.01)", "壹拾元零壹分"},
        {"rmb(100.1)", "壹佰元壹角"},
        {"rmb(123.45)", "壹佰贰拾叁元肆角伍分"},
        {"rmb(-5.5)", "负伍元伍角"},
        {"rmb(-0.001)", "负零元整"},
        {"rmb(-0.0)", "零元整"},
        {"rmb(12345.67)", "壹万贰仟叁佰肆拾伍元陆角柒分"},
        {"rmb(1234567.89)", "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"},
        {"rmb(true)", "壹元整"},
        {"rmb(false)", "零元整"},
        {"rmb(0.999)", "壹元整"},
        {"rmb(0.995)", "壹元整"},
        {"rmb(1.005)", "壹元零壹分"},
        {"rmb(99.994)", "玖拾玖元玖角玖分"},
        {"rmb(3000000000)", "叁拾亿元整"},
        {"rmb(1680.32)", "壹仟陆佰捌拾元叁角贰分"},
        {"rmb(107000.53)", "壹拾万零柒仟元伍角叁分"},
        {"rmb(9999999999999)", "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元整"},
        {"rmb(9999999999999.99)", "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {"rmb(-9999999999999.99)",
         "负玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
    });
    StageEnv stage;
    EXPECT_EQ(stage.render("{{ rmb(price * qty) }}", R"({"price": 12.5, "qty": 3})"),
              "叁拾柒元伍角");
}

TEST(TemplateRmb, WritesOneZeroForEachRunOfZeros) {
    // The integer part through rmb: each row's words followed by 元整.
    const struct {
        const char* amount;
        const char* words;
    } rows[] = {
        {"5", "伍"},
        {"15", "壹拾伍"},
        {"101", "壹佰零壹"},
        {"110", "壹佰壹拾"},
        {"1000", "壹仟"},
        {"1005", "壹仟零伍"},
        {"1010", "壹仟零壹拾"},
        {"9999", "玖仟玖佰玖拾玖"},
        {"10000", "壹万"},
        {"10005", "壹万零伍"},
        {"10010", "壹万零壹拾"},
        {"11000", "壹万壹仟"},
        {"100000", "壹拾万"},
        {"100100", "壹拾万零壹佰"},
        {"100000000", "壹亿"},
        {"100000001", "壹亿零壹"},
        {"100010000", "壹亿零壹万"},
        {"100100000", "壹亿零壹拾万"},
        {"2147483647", "贰拾壹亿肆仟柒佰肆拾捌万叁仟陆佰肆拾柒"},
        {"1000000000000", "壹万亿"},
        {"1000000000001", "壹万亿零壹"},
        {"1000100000000", "壹万零壹亿"},
        {"1234500000000", "壹万贰仟叁佰肆拾伍亿"},
    };
    StageEnv stage;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.amount);
        EXPECT_EQ(stage.render(std::string("{{ rmb(") + row.amount + ") }}"),
                  std::string(row.words) + "元整");
    }
}

TEST(TemplateRandcn, MixesIdeographsAndLetters) {
    StageEnv stage;
    const auto check = [&](const std::string& call, size_t ideographs) {
        SCOPED_TRACE(call);
        const std::string out = stage.render("{{ " + call + " }}");
        EXPECT_EQ(out.size(), ideographs * 5);
        size_t han = 0;
        size_t letters = 0;
        for (const wchar_t c : utf8ToWide(out)) {
            if (c >= 0x4E00 && c <= 0x9FFF) {
                ++han;
            } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
                ++letters;
            }
        }
        EXPECT_EQ(han, ideographs);
        EXPECT_EQ(letters, 2 * ideographs);
    };
    check("randcn(2)", 2);
    check("randcn(1.9)", 1);
    check("randcn(true)", 1);
    check("randcn(0)", 0);
    check("randcn(-3)", 0);
    check("randcn(0.9)", 0);
    check("randcn(100000)", 100000);
    // Each call is new.
    EXPECT_NE(stage.render("{{ randcn(50) }}"), stage.render("{{ randcn(50) }}"));
}

TEST(TemplateDgroup, GroupsThousandsWithTwoDecimals) {
    expectRows({
        {"dgroup(1234567.891)", "1,234,567.89"},
        {"dgroup(123)", "123.00"},
        {"dgroup(1000)", "1,000.00"},
        {"dgroup(0)", "0.00"},
        {"dgroup(999.999)", "1,000.00"},
        {"dgroup(-123)", "-123.00"},
        {"dgroup(-1234.5)", "-1,234.50"},
        {"dgroup(-123456)", "-123,456.00"},
        {"dgroup(1e20)", "100,000,000,000,000,000,000.00"},
        {"dgroup(12.5 * 3)", "37.50"},
        // A negative amount that rounds to nothing is no debt.
        {"dgroup(-0.004)", "0.00"},
        {"dgroup(-0.0)", "0.00"},
        {"dgroup(-0.005)", "-0.01"},
    });
}

}  // namespace
