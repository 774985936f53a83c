#include "base/redaction.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RedactUrl, DropsUserInfoQueryAndFragment) {
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"http://example.com/a.png", "http://example.com/a.png"},
        {"https://user:secret@example.com:8443/img/a.png?token=abc#top",
         "https://example.com:8443/img/a.png"},
        {"http://user@example.com", "http://example.com"},
        {"http://example.com?sig=1", "http://example.com"},
        {"http://example.com/a@b.png", "http://example.com/a@b.png"},
        {"http://u:p@example.com#x", "http://example.com"},
        {"https://a@b@example.com/x", "https://example.com/x"},
        {"HTTP://user:secret@example.com/a.png?token=abc", "HTTP://example.com/a.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(redactUrl(c.url), c.shown) << c.url;
}

TEST(HasUrlScheme, IsALetterThenSchemeCharactersThenTwoSlashes) {
    for (const char* url :
         {"http://h", "HTTP://h", "Https://h", "ftp://h", "svn+ssh://h", "a://"}) {
        EXPECT_TRUE(hasUrlScheme(url)) << url;
    }
    for (const char* source : {"a.png", "img/a.png", "://h", "1http://h", "./http://h",
                               "data:image/png;base64,AAAA", "c:/x", "my file://h"}) {
        EXPECT_FALSE(hasUrlScheme(source)) << source;
    }
}

// Whatever a line quotes, a URL in it loses its user-info, query and
// fragment; the rest of the line stays as it was.
TEST(RedactUrlsIn, RedactsEveryUrlOfALine) {
    const struct {
        const char* line;
        const char* shown;
    } cases[] = {
        {"no address here", "no address here"},
        {"embed src 'http://user:PASSWORD@host/a.bin?token=QUERY' could not be fetched",
         "embed src 'http://host/a.bin' could not be fetched"},
        {"audio/video src \"Https://u:p@h/a.mp3#t\" already exists",
         "audio/video src \"Https://h/a.mp3\" already exists"},
        {"resource not in the package:HTTP://user:PASSWORD@host/a.png?token=QUERY",
         "resource not in the package:HTTP://host/a.png"},
        {"LOCAL_FILE error ftp://u:p@h/x?q", "LOCAL_FILE error ftp://h/x"},
        {"two: http://a:b@h1/x?1 and https://c@h2/y#2, end",
         "two: http://h1/x and https://h2/y end"},
        {"a password with a quote: 'http://u:pa'ss@h/a?q' here",
         "a password with a quote: 'http://h/a' here"},
        {"tab\thttp://u:p@h/a?q\tafter", "tab\thttp://h/a\tafter"},
        {"namespace http://www.ofdspec.org/2016 kept",
         "namespace http://www.ofdspec.org/2016 kept"},
        {":// alone, and 9://x", ":// alone, and 9://x"},
    };
    for (const auto& c : cases) EXPECT_EQ(redactUrlsIn(c.line), c.shown) << c.line;
}

}  // namespace
