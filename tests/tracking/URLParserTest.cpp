#include "tracking/URLParser.h"

#include <gtest/gtest.h>

using namespace hourloom;

TEST(URLParser, ReducesURLsToTheirHostWithoutPortUserCaseOrALeadingWwwAndInternationalisedHostsToUnicode)
{
    const URLParser parser;
    const std::vector<std::pair<QString, std::optional<QString>>> examples{
        {"https://www.example.com/path?q=1", "example.com"},
        {"HTTPS://WWW.Example.COM/Index.html", "example.com"},
        {"https://user:secret@WWW.Example.org:8443/x#y", "example.org"},
        {"https://docs.example.com/guide", "docs.example.com"},
        {"https://www2.example.com/", "www2.example.com"},
        {"https://www.www.example.com/", "www.example.com"},
        {"https://sub.www.example.com/", "sub.www.example.com"},
        {"http://wwwexample.com/", "wwwexample.com"},
        {"http://www-1.example.com/", "www-1.example.com"},
        {"http://localhost:8080/status", "localhost"},
        {"http://127.0.0.1:8000/", "127.0.0.1"},
        {"http://[::1]:8080/", "::1"},
        {"https://example.com./", "example.com."},
        {"https://www./", ""},
        // Hosts shorter than the prefix are kept as they are.
        {"http://ww/", "ww"},
        {"http://x/", "x"},
        {"chrome://newtab/", "newtab"},
        {"about:blank", std::nullopt},
        {"file:///home/user/notes.html", std::nullopt},
        {"not a url at all", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[input, expected] : examples)
        EXPECT_EQ(parser.parseDomain(input), expected) << input.toStdString();

    // Both spellings of an internationalised host give one Unicode domain under every top-level
    // domain: .de is on Qt's list of top-level domains shown in Unicode; .example and .com are not.
    for (const QString &tld : {QStringLiteral("de"), QStringLiteral("example"), QStringLiteral("com")}) {
        const QString expected = QStringLiteral("b\u00fccher.") + tld;
        EXPECT_EQ(parser.parseDomain("https://xn--bcher-kva." + tld + "/a"), expected) << tld.toStdString();
        EXPECT_EQ(parser.parseDomain(QStringLiteral("https://www.B\u00dcCHER.") + tld + "/b"), expected) << tld.toStdString();
    }
    EXPECT_EQ(parser.parseDomain("https://www.xn--mnchen-3ya.xn--p1ai/"), QStringLiteral("m\u00fcnchen.\u0440\u0444"));
    // Not valid punycode: kept as written rather than lost.
    EXPECT_EQ(parser.parseDomain("https://xn--a.example/"), parser.parseDomain("https://xn--a.example/x"));
    EXPECT_TRUE(parser.parseDomain("https://xn--a.example/").has_value());
}
