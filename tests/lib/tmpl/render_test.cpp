// Output of templates per feature: values, operators, access, statements,
// built-in functions, whitespace control and delimiters.
#include "harness.h"

namespace {

using tmpltest::Harness;

// Strings print raw, without quotes or HTML escaping, and null prints nothing. A float always
// keeps a fraction: 1e3 gives 1000.0 and 2.0 stays 2.0. Arrays and objects print as compact JSON
// with members in the order given, not sorted. The largest unsigned 64-bit value keeps all its
// digits.
TEST(TmplRender, WritesValuesByKind) {
    Harness h;
    h.expectAll({
        {"plain text only", "{}", "plain text only"},
        {"{{ 3 }}", "{}", "3"},
        {"{{ -2.5 }}", "{}", "-2.5"},
        {"{{ 1e3 }}", "{}", "1000.0"},
        {"{{ true }}|{{ false }}", "{}", "true|false"},
        {"[{{ null }}]", "{}", "[]"},
        {R"({{ "a\tb\u00e9" }})", "{}", "a\tb\xC3\xA9"},
        {R"({{ [1, "a", null] }})", "{}", R"([1,"a",null])"},
        {R"({{ {"k": 1, "a": [true]} }})", "{}", R"({"k":1,"a":[true]})"},
        {"{{ f }} {{ g }}", R"({"f": 1.5, "g": 2.0})", "1.5 2.0"},
        {"{{ u }}", R"({"u": 18446744073709551615})", "18446744073709551615"},
        {"{{ s }}", R"({"s": "<b>&</b>"})", "<b>&</b>"},
        {"{{ o }}", R"({"o": {"z": 1, "a": 2}})", R"({"z":1,"a":2})"},
    });
}

// Integer operands give an integer result and any float operand gives a float, but / always gives
// a float (6 / 2 is 3.0). % keeps the sign of the left side, so -7 % 3 is -1. A negative exponent
// turns ^ to a float (2 ^ -1 is 0.5), and 3 ^ 50 passes 64 bits and prints as a float. The
// smallest integer % -1 yields 0.
TEST(TmplRender, KeepsIntegersIntegralAndUsesFloatsOtherwise) {
    Harness h;
    h.expectAll({
        {"{{ 1 + 2 }}", "{}", "3"},
        {"{{ 1 + 2.0 }}", "{}", "3.0"},
        {"{{ 7 - 10 }}", "{}", "-3"},
        {"{{ 6 * 7 }}", "{}", "42"},
        {"{{ 1.5 * 2 }}", "{}", "3.0"},
        {"{{ 7 / 2 }}", "{}", "3.5"},
        {"{{ 6 / 2 }}", "{}", "3.0"},
        {"{{ 7 % 3 }}|{{ -7 % 3 }}", "{}", "1|-1"},
        {"{{ 7.5 % 2 }}", "{}", "1.5"},
        {"{{ 2 ^ 10 }}", "{}", "1024"},
        {"{{ 2 ^ -1 }}", "{}", "0.5"},
        {"{{ n + 1 }}", R"({"n": 41})", "42"},
        {"{{ price * qty }}", R"({"price": 2.5, "qty": 4})", "10.0"},
        // Beyond 64 bits the sum goes to floating point instead of wrapping.
        {"{{ 9223372036854775807 + 1 }}", "{}", "9.223372036854776e+18"},
        {"{{ -9223372036854775807 - 10 }}", "{}", "-9.223372036854776e+18"},
        {"{{ -9223372036854775808 % -1 }}", "{}", "0"},
        {"{{ 3 ^ 50 }}", "{}", "7.178979876918526e+23"},
    });
}

TEST(TmplRender, ConcatenatesStrings) {
    Harness h;
    // + joins strings byte for byte, so multi-byte UTF-8 such as 你好 comes through whole, and two
    // empty strings give an empty one.
    h.expectAll({
        {R"({{ "a" + "b" }})", "{}", "ab"},
        {R"({{ greeting + ", " + name + "!" }})", R"({"greeting": "你好", "name": "Ann"})",
         "你好, Ann!"},
        {R"({{ "" + "" }}|)", "{}", "|"},
    });
}

TEST(TmplRender, AppliesOperatorPrecedence) {
    Harness h;
    // ^ binds tighter than * and groups from the right: 2 ^ 3 ^ 2 is 2 ^ 9 = 512, not 8 ^ 2 = 64.
    // Since not binds before in, "not 3 in [1, 2]" is (not 3) in [1, 2], that is false in [1, 2],
    // which is false; not (3 in [1, 2]) would be true.
    h.expectAll({
        {"{{ 1 + 2 * 3 }}", "{}", "7"},
        {"{{ (1 + 2) * 3 }}", "{}", "9"},
        {"{{ 10 - 2 - 3 }}", "{}", "5"},
        {"{{ 2 * 3 ^ 2 }}", "{}", "18"},
        {"{{ 2 ^ 3 ^ 2 }}", "{}", "512"},
        {"{{ 1 + 1 == 2 }}", "{}", "true"},
        {"{{ 1 < 2 and 3 > 4 }}", "{}", "false"},
        // and/or share one precedence level and group from the left.
        {"{{ true or true and false }}", "{}", "false"},
        // not binds like the multiplicative operators: (not 1) == 2.
        {"{{ not 1 == 2 }}", "{}", "false"},
        {"{{ not (1 == 2) }}", "{}", "true"},
        {"{{ not not 5 }}", "{}", "true"},
        {"{{ -(2 + 3) }}", "{}", "-5"},
        {"{{ 2 in [1, 2] and not (3 in [1, 2]) }}", "{}", "true"},
        {"{{ not 3 in [1, 2] }}", "{}", "false"},
    });
}

TEST(TmplRender, ComparesAndTestsTruth) {
    Harness h;
    // Equality crosses integer and float (1 == 1.0) but not string and number (1 == "1" is false),
    // and arrays and objects compare by content. in looks for an item in an array, a key in an
    // object and a substring in a string. Zero, empty strings, arrays and objects, null and false
    // count as false; "0", [0] and an object holding null count as true.
    h.expectAll({
        {"{{ 1 == 1.0 }} {{ 1 != 2 }} {{ 2 <= 2 }} {{ 3 >= 4 }}", "{}", "true true true false"},
        {R"({{ "a" < "b" }} {{ "b" > "a" }})", "{}", "true true"},
        {R"({{ [1, 2] == [1, 2] }} {{ {"a": 1} == {"a": 1} }})", "{}", "true true"},
        {R"({{ null == null }} {{ 1 == "1" }})", "{}", "true false"},
        {R"({{ "x" in ["x", "y"] }} {{ 3 in [] }})", "{}", "true false"},
        {R"({{ "b" in {"b": 1} }} {{ "ell" in "hello" }})", "{}", "true true"},
        {R"({% for v in [0, 0.0, "", [], {}, null, false] %}{% if v %}T{% else %}F{% endif %}{% endfor %})",
         "{}", "FFFFFFF"},
        {R"({% for v in [1, -0.5, "0", [0], {"a": null}, true] %}{% if v %}T{% else %}F{% endif %}{% endfor %})",
         "{}", "TTTTTT"},
        // The right side of and/or is not evaluated when the left decides.
        {"{{ false and missing }} {{ true or missing }}", "{}", "false true"},
    });
}

TEST(TmplRender, ReachesDataWithDotsAndBrackets) {
    Harness h;
    // Names may hold -, @, $ and non-ASCII characters, so first-name is one variable, not a
    // subtraction.
    const char* data = R"({"a": {"b": [10, {"c": "deep"}]}, "i": 1, "k": "b",
        "first-name": "Ann", "@id": 7, "$v": "dollar", "金额": 5, "list": [[1, 2], [3]]})";
    // A number after a dot indexes an array (a.b.0), and brackets take any expression, so a[k][i]
    // looks up a["b"][1] through k and i.
    h.expectAll({
        {"{{ a.b.0 }}", data, "10"},
        {"{{ a.b.1.c }}", data, "deep"},
        {R"({{ a["b"][1]["c"] }})", data, "deep"},
        {"{{ a[k][i].c }}", data, "deep"},
        {"{{ a.b[0] + 1 }}", data, "11"},
        {"{{ list[1][0] }} {{ list.0.1 }}", data, "3 2"},
        {"{{ [5, 6, 7][2] }}", "{}", "7"},
        {R"({{ {"x": {"y": 5}}.x.y }})", "{}", "5"},
        {"{{ first-name }} {{ @id }} {{ $v }}", data, "Ann 7 dollar"},
        {"{{ 金额 }}", data, "5"},
        {"{{ length(a.b) }}", data, "2"},
    });
}

TEST(TmplRender, BranchesWithIfElseIfElse) {
    Harness h;
    // The chain takes the first test that holds. n = 0 fails all three, n > 0 included, and falls
    // to else.
    const char* source =
        "{% if n > 10 %}big{% else if n > 5 %}medium{% else if n > 0 %}small{% else %}none{% endif "
        "%}";
    h.expectAll({
        {source, R"({"n": 11})", "big"},
        {source, R"({"n": 6})", "medium"},
        {source, R"({"n": 1})", "small"},
        {source, R"({"n": 0})", "none"},
        {"{% if true %}{% if false %}a{% else %}b{% endif %}{% endif %}", "{}", "b"},
        {"{% if false %}a{% endif %}|", "{}", "|"},
    });
}

TEST(TmplRender, LoopsWithLoopVariables) {
    Harness h;
    // loop.index counts from 0 and index1 from 1. is_first and is_last are both true for a single
    // item, and an empty list runs the body zero times.
    h.expectAll({
        {"{% for x in xs %}{{ loop.index }}:{{ x }}{% if not loop.is_last %},{% endif %}{% endfor "
         "%}",
         R"({"xs": ["a", "b", "c"]})", "0:a,1:b,2:c"},
        {"{% for x in xs %}{{ loop.index1 }}{% if loop.is_first %}F{% endif %}"
         "{% if loop.is_last %}L{% endif %} {% endfor %}",
         R"({"xs": [1, 2, 3]})", "1F 2 3L "},
        {"{% for x in xs %}{% if loop.is_first and loop.is_last %}only{% endif %}{% endfor %}",
         R"({"xs": [1]})", "only"},
        {"{% for x in xs %}never{% endfor %}|", R"({"xs": []})", "|"},
        {"{% for i in range(3) %}{{ i }}{% endfor %}", "{}", "012"},
        // Object members in insertion order, not sorted.
        {"{% for k, v in o %}{{ k }}={{ v }};{% endfor %}", R"({"o": {"z": 1, "a": 2, "m": 3}})",
         "z=1;a=2;m=3;"},
        {"{% for k, v in o %}{{ loop.index }}{{ k }}{% endfor %}", R"({"o": {"b": 0, "a": 0}})",
         "0b1a"},
        // The loop variable shadows data only inside the loop.
        {"{% for x in xs %}{{ x }}{% endfor %}{{ x }}", R"({"x": "outer", "xs": [1, 2]})",
         "12outer"},
        {R"({% for row in rows %}{{ row.name }}={{ row.qty * 2 }} {% endfor %})",
         R"({"rows": [{"name": "a", "qty": 1}, {"name": "b", "qty": 5}]})", "a=2 b=10 "},
    });
}

TEST(TmplRender, NestedLoopsSeeTheirParents) {
    Harness h;
    // Each step along loop.parent reaches one loop further out, so the second case prints the
    // outer, middle and inner index1 in that order.
    h.expectAll({
        {"{% for r in rows %}{% for c in r %}{{ loop.parent.index }}.{{ loop.index }}={{ c }} "
         "{% endfor %}{% endfor %}",
         R"({"rows": [["a", "b"], ["c"]]})", "0.0=a 0.1=b 1.0=c "},
        {"{% for a in [1, 2] %}{% for b in [1] %}{% for c in [1, 2] %}"
         "{{ loop.parent.parent.index1 }}{{ loop.parent.index1 }}{{ loop.index1 }} "
         "{% endfor %}{% endfor %}{% endfor %}",
         "{}", "111 112 211 212 "},
        {"{% for r in rows %}{% for c in r %}{% if loop.parent.is_last and loop.is_last %}end"
         "{% endif %}{% endfor %}{% endfor %}",
         R"({"rows": [[1], [2, 3]]})", "end"},
        // After an inner loop the outer loop's variables are back.
        {"{% for a in [7, 8] %}{% for b in [1] %}{% endfor %}{{ loop.index }}{{ a }}{% endfor %}",
         "{}", "0718"},
    });
}

TEST(TmplRender, SetsVariablesForTheRestOfTheRender) {
    Harness h;
    // A set lasts past the block it is in, unlike a loop variable: last is 3 after the loop. A
    // dotted name makes missing objects on the way, so cfg.a.b builds {"a":{"b":1}} from nothing,
    // and a number in the name replaces an array item.
    h.expectAll({
        {"{% set x = 1 + 1 %}{{ x }}", "{}", "2"},
        {R"({% set user.name = "B" %}{{ user.name }} {{ user.age }})",
         R"({"user": {"name": "A", "age": 3}})", "B 3"},
        {R"({% set cfg.a.b = 1 %}{{ cfg }})", "{}", R"({"a":{"b":1}})"},
        {"{% set xs.1 = 9 %}{{ xs }}", R"({"xs": [1, 2]})", "[1,9]"},
        {"{% for i in [1, 2, 3] %}{% set last = i %}{% endfor %}{{ last }}", "{}", "3"},
        {"{% set total = 0 %}{% for p in prices %}{% set total = total + p %}{% endfor %}{{ total "
         "}}",
         R"({"prices": [1, 2, 3.5]})", "6.5"},
        // Replacing the list being looped over leaves the loop as it started.
        {"{% set xs = [1, 2] %}{% for x in xs %}{% set xs = [] %}{{ x }}{% endfor %}{{ xs }}", "{}",
         "12[]"},
        {"{% set name = name + \"!\" %}{{ name }}", R"({"name": "hi"})", "hi!"},
    });
}

TEST(TmplRender, SetDoesNotChangeTheCallersData) {
    Harness h;
    const tmpl::Json data = tmpl::Json::parse(R"({"user": {"name": "A"}})");
    // The data is const and the template sets a member of it. The render sees "B" while the
    // caller's value keeps "A", so the set works on the render's own value.
    const auto out = h.env.renderString(R"({% set user.name = "B" %}{{ user.name }})", data);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, "B");
    EXPECT_EQ(data["user"]["name"], "A");
}

// upper leaves é as it is. round sends halves away from zero (2.5 to 3, -2.5 to -3), and with
// negative digits it rounds 1234 to 1200.0, a float. replace with an empty pattern returns the
// text unchanged. sort orders mixed kinds as null, boolean, number, string, and max of an empty
// list is null, which prints nothing.
TEST(TmplRender, EvaluatesBuiltInFunctions) {
    Harness h;
    // a is an object with one key, n is null, and words is unsorted, so sort, first, last, max and
    // min each show something.
    const char* data = R"({"a": {"b": 1}, "n": null, "words": ["b", "a", "c"]})";
    // default replaces only a missing value, so null passes through and prints nothing.
    // divisibleBy with 0 gives false. exists takes a dotted path as a string and sees variables
    // made by set. existsIn is false on an array, since it looks only at object keys. int cuts
    // "3.9" to 3, and length counts the bytes of a string, so 中文 is 6.
    h.expectAll({
        {R"({{ at({"a": 1}, "a") }} {{ at([1, 2], 1) }} {{ at(a, "b") }})", data, "1 2 1"},
        {R"({{ capitalize("hELLO wORLD") }}|{{ capitalize("") }}|)", data, "Hello world||"},
        {R"({{ default(missing, "d") }} {{ default(a.b, "d") }} [{{ default(n, "d") }}])", data,
         "d 1 []"},
        {R"({{ default(missing.deep, default(other, 3)) }})", data, "3"},
        {"{{ divisibleBy(10, 5) }} {{ divisibleBy(10, 3) }} {{ divisibleBy(10, 0) }}", data,
         "true false false"},
        {"{{ even(4) }} {{ even(3) }} {{ odd(3) }} {{ odd(-3) }}", data, "true false true true"},
        {R"({{ exists("a.b") }} {{ exists("a.c") }} {{ exists("words.2") }})", data,
         "true false true"},
        {R"({% set local = 1 %}{{ exists("local") }})", data, "true"},
        {R"({{ existsIn(a, "b") }} {{ existsIn(a, "z") }} {{ existsIn(words, "b") }})", data,
         "true false false"},
        {"{{ first(words) }} {{ last(words) }} [{{ first([]) }}]", data, "b c []"},
        {R"({{ float("1.5") }} {{ float(" 2") }} {{ float(3) }})", data, "1.5 2.0 3.0"},
        {R"({{ int("42") }} {{ int("3.9") }} {{ int(3.9) }} {{ int("-7") }} {{ int("+5") }})", data,
         "42 3 3 -7 5"},
        {R"({{ isArray([]) }} {{ isBoolean(false) }} {{ isFloat(1.0) }} {{ isFloat(1) }})", data,
         "true true true false"},
        {R"({{ isInteger(1) }} {{ isNumber(1.5) }} {{ isObject({}) }} {{ isString("") }})", data,
         "true true true true"},
        {R"({{ isString(1) }} {{ isNumber("1") }} {{ isObject([]) }})", data, "false false false"},
        {R"({{ join([1, "a", true, null], "-") }}|{{ join([], ",") }}|)", data, "1-a-true-null||"},
        {R"({{ length("中文") }} {{ length([1, 2]) }} {{ length(a) }} {{ length("") }})", data,
         "6 2 1 0"},
        {R"({{ lower("AbC") }} {{ upper("abc-é") }})", data, "abc ABC-é"},
        {R"({{ max([3, 1, 2]) }} {{ min([3, 1, 2]) }} {{ max(words) }} [{{ max([]) }}])", data,
         "3 1 c []"},
        {"{{ max([1, 2.5, -1]) }} {{ min([1, 2.5, -1]) }}", data, "2.5 -1"},
        {"{{ range(3) }} {{ range(0) }} {{ range(-2) }}", data, "[0,1,2] [] []"},
        {R"({{ replace("a-b-c", "-", "+") }} {{ replace("aaa", "a", "aa") }} {{ replace("x", "", "y") }})",
         data, "a+b+c aaaaaa x"},
        {"{{ round(3.14159, 2) }} {{ round(2.5, 0) }} {{ round(-2.5, 0) }} {{ round(1234, -2) }}",
         data, "3.14 3 -3 1200.0"},
        {R"({{ sort([3, 1, 2]) }} {{ sort(words) }} {{ sort(["b", 1, null, true]) }})", data,
         R"([1,2,3] ["a","b","c"] [null,true,1,"b"])"},
        {"{{ length(sort(words)) }}{{ first(sort(words)) }}", data, "3a"},
    });
}

TEST(TmplRender, ControlsWhitespaceWithoutTrimSettings) {
    Harness h;
    // Without trim settings, a newline after a tag stays in the output. A - inside a delimiter
    // removes all whitespace on its side, newlines included. A comment leaves nothing of itself,
    // but the spaces around it stay ("a  b").
    h.expectAll({
        {"{% if true %}\nyes\n{% endif %}\n", "{}", "\nyes\n\n"},
        {"a \n {{- x -}} \n b", R"({"x": "X"})", "aXb"},
        {"a\n  {%- if true -%}\n  b\n{%- endif -%}\n c", "{}", "abc"},
        {"a {# note #} b", "{}", "a  b"},
        {"a \n{#- note -#}\n b", "{}", "ab"},
        {"{{ 1 }}\n2", "{}", "1\n2"},
        {"  {% if true %}x{% endif %}", "{}", "  x"},
    });
}

TEST(TmplRender, TrimsAndStripsBlocksWhenAsked) {
    Harness h;
    // Trimming drops the one newline after a block tag, counting \r\n as one. Lstripping drops
    // spaces and tabs before a block tag that starts its line. Comments are handled like blocks,
    // so a comment alone on its line vanishes with its newline, and a + after {% keeps the
    // indentation before that tag.
    h.env.setTrimBlocks(true);
    h.env.setLstripBlocks(true);
    h.expectAll({
        {"{% if true %}\nyes\n{% endif %}\n", "{}", "yes\n"},
        {"  {% if true %}\n  yes\n  {% endif %}\nend", "{}", "  yes\nend"},
        {"<ul>\n  {% for x in xs %}\n  <li>{{ x }}</li>\n  {% endfor %}\n</ul>\n",
         R"({"xs": [1, 2]})", "<ul>\n  <li>1</li>\n  <li>2</li>\n</ul>\n"},
        // Only blocks at the start of a line are stripped; expressions never.
        {"x  {% if true %}y{% endif %}", "{}", "x  y"},
        {"  {{ 1 }}\n", "{}", "  1\n"},
        {"  {%+ if true %}x{% endif %}", "{}", "  x"},
        {"a\n  {# note #}\nb", "{}", "a\nb"},
        {"{% if true %}\r\nyes{% endif %}", "{}", "yes"},
        {"{% if true -%}\n\n  x{% endif %}", "{}", "x"},
        {"\t{% set a = 1 %}\n{{ a }}", "{}", "1"},
    });
}

TEST(TmplRender, RunsLineStatements) {
    Harness h;
    // The whole line of a line statement goes, with its \n or \r\n, so only the body's lines
    // print, and a statement on the last line needs no newline.
    h.expectAll({
        {"## if true\nyes\n## endif\nend", "{}", "yes\nend"},
        {"## for x in [1, 2, 3]\n{{ x }}\n## endfor\n", "{}", "1\n2\n3\n"},
        {"## set x = 5\n{{ x }}", "{}", "5"},
        {"x\n## set a = 1", "{}", "x\n"},
        // Not at the very start of a line: plain text.
        {"a ## if true\n  ## if true\n", "{}", "a ## if true\n  ## if true\n"},
        {"## if true\r\nwin\r\n## endif\r\n", "{}", "win\r\n"},
    });
}

TEST(TmplRender, MixesLineStatementsWithTrimmedBlocks) {
    Harness h;
    h.env.setTrimBlocks(true);
    h.env.setLstripBlocks(true);
    // Line statements and lstripped, trimmed blocks nest inside each other in either order, each
    // closed by its own kind, and a comment line before a line statement leaves nothing behind.
    h.expectAll({
        {"<ul>\n## for x in xs\n  <li>{{ x }}</li>\n## endfor\n</ul>", R"({"xs": [1, 2]})",
         "<ul>\n  <li>1</li>\n  <li>2</li>\n</ul>"},
        {"  {% if true %}\n## if true\nin\n## endif\n  {% endif %}\nout", "{}", "in\nout"},
        {"## for x in xs\n  {% if x > 1 %}\n{{ x }}\n  {% endif %}\n## endfor\n",
         R"({"xs": [1, 2, 3]})", "2\n3\n"},
        {"{# c #}\n## set v = 2\n{{ v }}", "{}", "2"},
    });
}

TEST(TmplRender, UsesConfiguredDelimiters) {
    Harness h;
    h.env.setExpression("<<", ">>");
    h.env.setStatement("<%", "%>");
    h.env.setComment("<#", "#>");
    h.env.setLineStatement("%%");
    // Once new delimiters are set, the old ones are plain text. The - trim works with the new ones
    // (<<- and ->>), and ## stops being a line statement once %% replaces it.
    h.expectAll({
        {"<% if true %><< 1 + 1 >><% endif %><# c #>", "{}", "2"},
        {"{{ x }} {% if %} {# #}", "{}", "{{ x }} {% if %} {# #}"},
        {"a <<- 1 ->> b", "{}", "a1b"},
        {"%% for x in [1, 2]\n<< x >>\n%% endfor\n", "{}", "1\n2\n"},
        {"## text", "{}", "## text"},
    });
    // An empty prefix turns line statements off, so %% is text again.
    h.env.setLineStatement("");
    h.expectAll({{"%% text\n", "{}", "%% text\n"}});
}

TEST(TmplRender, EscapesHtmlOnlyWhenAsked) {
    Harness h;
    const char* data = R"({"s": "<a href=\"x\">&'</a>", "n": 1})";
    h.expectAll({{"{{ s }}", data, "<a href=\"x\">&'</a>"}});
    // Escaping is off by default. When it is on, <, >, &, " and ' in a printed string become
    // entities, while numbers print as before.
    h.env.setHtmlAutoescape(true);
    h.expectAll({
        {"{{ s }}", data, "&lt;a href=&quot;x&quot;&gt;&amp;&apos;&lt;/a&gt;"},
        {"<p>{{ n }}</p>", data, "<p>1</p>"},
    });
}

TEST(TmplRender, ParsesOnceAndRendersManyTimes) {
    Harness h;
    // One parsed Template is rendered three times with different data. The empty list gives "", so
    // nothing of an earlier render carries over, and no errors are reported.
    const tmpl::Template parsed = h.env.parse("{% for x in xs %}{{ x }}{% endfor %}");
    ASSERT_TRUE(parsed.valid());
    EXPECT_EQ(h.env.render(parsed, tmpl::Json::parse(R"({"xs": [1, 2]})")), "12");
    EXPECT_EQ(h.env.render(parsed, tmpl::Json::parse(R"({"xs": ["a"]})")), "a");
    EXPECT_EQ(h.env.render(parsed, tmpl::Json::parse(R"({"xs": []})")), "");
    EXPECT_TRUE(h.errors.empty());
}

}  // namespace
