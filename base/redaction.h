// What the log may show of an address: a URL without its user name,
// password, query and fragment, which may hold secrets (a token, a signed
// link). Downloads name their URL through redactUrl, and the logger passes
// every line through redactUrlsIn, so that no line can show them whatever
// it quotes.
#pragma once

#include <string>
#include <string_view>

// Whether text begins with a URL scheme and "://" ("http://", "HTTPS://",
// "ftp://"): a letter, then letters, digits, "+", "-" or ".", in any case.
bool hasUrlScheme(std::string_view text);

// url without its user-info ("user:password@"), query and fragment.
std::string redactUrl(std::string_view url);

// text with each URL in it redacted as redactUrl does. A URL runs from its
// scheme to the next space or control character; one that follows a quote
// ends at the last such quote before that.
std::string redactUrlsIn(std::string_view text);
