// Texts from the document or its data shown in a log line.
#pragma once

#include <cstddef>
#include <string>

// The start of the text for a log line: at most `characters` characters,
// "..." when there was more, control characters (a line break would split the
// line) and broken bytes shown as "?".
std::string logExcerpt(const std::string& text, size_t characters = 40);
