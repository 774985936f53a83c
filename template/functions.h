// The template stage: the environment's settings and the system's template
// functions ("now", "rmb", "randcn", "dgroup", "log", "firststr", "substr").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "jsonhook/json.h"
#include "tmpl/environment.h"

// The JSON value of the data file and of every value inside the engine:
// objects keep their members in insertion order.
using FifoJson = jsonhook::OrderedJson;

// Sets up a fresh environment: trim_blocks and lstrip_blocks on, the
// delimiters "{{ }}", "{% %}", "{# #}" and "##", the include callback, and
// the template functions. Call before parsing the template.
void bind_fun(tmpl::Environment& env);

// Stands in for an included template that cannot be read: logs "template
// include error:<name>" and supplies the text "not found <name>".
std::optional<std::string> includeCallback(const std::string& path, const std::string& name);

// A number argument of a template function: booleans count as 0 and 1; any
// other kind that is no number raises the JSON library's type error.
double numberArgument(const FifoJson& value);

// "now": the local time in a pattern where YYYY, MM, DD, HH, mm and SS stand
// for year, month, day, hour, minute and second; everything else is a
// put_time pattern (a literal percent sign must be doubled). A text, or a
// pattern, longer than room bytes is refused with tmpl::ValueTooLarge before
// it is made.
FifoJson nowCallback(tmpl::Arguments& args);

// "log": logs "template logging:<text> " at LOG_ERROR; a string argument
// shows its characters, any other value its JSON text. Renders as nothing.
void logCallback(tmpl::Arguments& args);

// "firststr": whether the first text starts with the second.
FifoJson firststrCallback(tmpl::Arguments& args);

// "substr": up to `length` characters from character `position` on. Out of
// range positions give the empty text, lengths past the end take the rest.
FifoJson substrCallback(tmpl::Arguments& args);

// "rmb": the amount in Chinese capital money words. An amount beyond
// 9,999,999,999,999.99 (either sign) or not finite ends the run.
FifoJson rmbCallback(tmpl::Arguments& args);

// Money words of an amount, rounded to the cent as written in decimal;
// nullopt when not finite or beyond 9,999,999,999,999.99 in magnitude.
std::optional<std::string> formatChineseAmount(double amount);

// Capital numerals of an integer from 0 to 9,999,999,999,999 (without "元");
// empty outside that range.
std::string formatChineseInteger(int64_t n);

// "randcn": count ideographs and twice as many Latin letters in random
// order. A count above RANDCN_MAX_COUNT ends the run.
FifoJson randcnCallback(tmpl::Arguments& args);
inline constexpr int RANDCN_MAX_COUNT = 100000;
// Bytes of randcn(n): n ideographs of three bytes, 2n letters of one.
inline constexpr size_t RANDCN_BYTES_PER_COUNT = 5;
// The work of randcn(n) for each of its n, beyond making its text: three
// random draws and three places of a shuffle, each far slower than copying
// a byte.
inline constexpr uint64_t RANDCN_WORK_PER_COUNT = 120;
std::string randomChineseText(int n);

// "dgroup": the number with two decimals and thousands separators.
FifoJson dgroupCallback(tmpl::Arguments& args);
std::string formatThousands(double value);
