/*
 * Pins down the rules of both windows' origins with literal addresses: the policy text, the
 * answers from the fixture page, the split of an address into its path, and the outcome of
 * navigations. The navigation rules run twice, once for each origin, because one origin has a
 * scheme of its own and the other shares https with ordinary web pages. The tests share no state
 * and need no server, since every answer comes from the linked table or from the strings alone.
 */
#include "host/desktop/desktop_policy.h"

#include <gtest/gtest.h>

#include "host/resources/page_resources.h"
#include "host/resources/resources.h"

namespace corvana::host {
namespace {

// The tests link the fixture page testdata/page as pageResources().

TEST(DesktopPolicy, ContentSecurityPolicyNamesTheServerAndThePagesOrigin) {
    // connect-src is the last directive and the text ends in a space, so the origin appended below
    // becomes one more source of connect-src and not of another directive.
    const std::string_view common =
        "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' data: blob:; "
        "style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src 'self' https://corvana.invalid ";
    EXPECT_EQ(desktopContentSecurityPolicy("https://corvana.invalid", SCHEME_PAGE_ORIGIN),
              std::string(common) + "corvana://app");
    EXPECT_EQ(desktopContentSecurityPolicy("https://corvana.invalid", RESERVED_HOST_PAGE_ORIGIN),
              std::string(common) + "https://corvana-app.invalid");
}

TEST(DesktopPolicy, TheOriginsAndTheirPage) {
    EXPECT_EQ(hostPageUrl(SCHEME_PAGE_ORIGIN), "corvana://app/index.html");
    EXPECT_EQ(hostPageUrl(RESERVED_HOST_PAGE_ORIGIN), "https://corvana-app.invalid/index.html");
    // The reserved name ends in .invalid: no server can ever answer for it.
    EXPECT_TRUE(RESERVED_HOST_PAGE_ORIGIN.ends_with(".invalid"));
}

// The expected bodies are read from the fixture through `servedAs`, so a change of its contents
// needs no edit here; the names and media types are spelled out. "/about" finds "/about.html" and
// "/guide/" its index.html, while the installer's path gets the page.
TEST(DesktopPolicy, AnswersLikeServeAndFallsBackToThePage) {
    const std::string page = decompress(*findResource(pageResources(), "/index.html"));
    const struct {
        std::string_view path;
        std::string_view servedAs;
        std::string_view mediaType;
    } cases[] = {
        {"/", "/index.html", "text/html; charset=utf-8"},
        {"/index.html", "/index.html", "text/html; charset=utf-8"},
        {"/assets/index-T3stPage.js", "/assets/index-T3stPage.js", "text/javascript; charset=utf-8"},
        {"/assets/index-T3stPage.css", "/assets/index-T3stPage.css", "text/css; charset=utf-8"},
        {"/assets/corvana_core-T3stPage.wasm", "/assets/corvana_core-T3stPage.wasm", "application/wasm"},
        {"/about", "/about.html", "text/html; charset=utf-8"},
        {"/guide/", "/guide/index.html", "text/html; charset=utf-8"},
        {"/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe", "/index.html", "text/html; charset=utf-8"},
        {"/assets/../index.html", "/index.html", "text/html; charset=utf-8"},
    };
    for (const auto& c : cases) {
        const SchemeAnswer answer = answerHostRequest(pageResources(), c.path);
        EXPECT_EQ(answer.body, decompress(*findResource(pageResources(), c.servedAs))) << c.path;
        EXPECT_EQ(answer.mediaType, c.mediaType) << c.path;
    }
    // The fallback answers with the page's bytes instead of an error, even for a path of several
    // components.
    EXPECT_EQ(answerHostRequest(pageResources(), "/nothing/here").body, page);
}

TEST(DesktopPolicy, NoPageIsAnError) {
    // An empty table has no page to fall back to, so the lookup yields null and the answer throws
    // instead of serving an empty body.
    EXPECT_THROW(answerHostRequest(ResourceTable{}, "/"), std::runtime_error);
}

TEST(DesktopPolicy, HostPaths) {
    // A bare origin has no path of its own and gets "/".
    EXPECT_EQ(hostPathOf("corvana://app", SCHEME_PAGE_ORIGIN).path, "/");
    // The query stays because the server needs it when the path is opened there; the fragment is
    // cut at '#'.
    EXPECT_EQ(hostPathOf("corvana://app/a/b?x=1#top", SCHEME_PAGE_ORIGIN).path, "/a/b?x=1");
    EXPECT_FALSE(hostPathOf("corvana://application/", SCHEME_PAGE_ORIGIN).ok);
    EXPECT_FALSE(hostPathOf("https://app/", SCHEME_PAGE_ORIGIN).ok);
    EXPECT_EQ(hostPathOf("https://corvana-app.invalid/assets/a.js", RESERVED_HOST_PAGE_ORIGIN).path, "/assets/a.js");
    // The same boundary on the https origin: a '.' after the name makes a longer host, and the ':'
    // of the next case a port, so neither belongs to the page.
    EXPECT_FALSE(hostPathOf("https://corvana-app.invalid.example.com/", RESERVED_HOST_PAGE_ORIGIN).ok);
    EXPECT_FALSE(hostPathOf("https://corvana-app.invalid:8443/", RESERVED_HOST_PAGE_ORIGIN).ok);
    EXPECT_FALSE(hostPathOf("http://corvana-app.invalid/", RESERVED_HOST_PAGE_ORIGIN).ok);
    EXPECT_FALSE(hostPathOf("corvana://app/", RESERVED_HOST_PAGE_ORIGIN).ok);
}

TEST(DesktopPolicy, NavigationsNeverLeaveThePage) {
    using Kind = NavigationDecision::Kind;
    const std::string_view base = "https://corvana.invalid";
    const struct {
        std::string_view url;
        Kind kind;
        std::string_view external;
    } cases[] = {
        {"corvana://app/index.html", Kind::stay, ""},
        {"corvana://app/", Kind::stay, ""},
        {"corvana://app/?reload=1#x", Kind::stay, ""},
        {"about:blank", Kind::stay, ""},
        {"blob:corvana://app/5d0c1b2e-0c1e-4d4e-9a57-1f9b3a1e2c3d", Kind::stay, ""},
        {"data:text/csv;charset=utf-8,a,b", Kind::stay, ""},
        {"corvana://app/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe", Kind::openExternally,
         "https://corvana.invalid/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe"},
        {"corvana://app/help?q=1#a", Kind::openExternally, "https://corvana.invalid/help?q=1"},
        {"https://example.com/page", Kind::openExternally, "https://example.com/page"},
        {"http://10.0.0.1/x", Kind::openExternally, "http://10.0.0.1/x"},
        {"blob:https://example.com/5d0c", Kind::refuse, ""},
        {"file:///etc/passwd", Kind::refuse, ""},
        {"javascript:alert(1)", Kind::refuse, ""},
        {"corvana://other/", Kind::refuse, ""},
    };
    for (const auto& c : cases) {
        const NavigationDecision d = decideNavigation(c.url, SCHEME_PAGE_ORIGIN, base);
        EXPECT_EQ(d.kind, c.kind) << c.url;
        // Also checked where nothing is opened: `externalUrl` must then be empty.
        EXPECT_EQ(d.externalUrl, c.external) << c.url;
    }
}

// The same rules on the WebView2 window's origin: its own addresses stay, the
// other window's scheme is nothing of its own.
TEST(DesktopPolicy, NavigationsOnTheReservedHostOrigin) {
    using Kind = NavigationDecision::Kind;
    const std::string_view base = "https://corvana.invalid";
    const struct {
        std::string_view url;
        Kind kind;
        std::string_view external;
    } cases[] = {
        {"https://corvana-app.invalid/index.html", Kind::stay, ""},
        {"https://corvana-app.invalid/", Kind::stay, ""},
        {"blob:https://corvana-app.invalid/5d0c1b2e", Kind::stay, ""},
        {"https://corvana-app.invalid/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe", Kind::openExternally,
         "https://corvana.invalid/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe"},
        {"https://corvana-app.invalid.example.com/", Kind::openExternally, "https://corvana-app.invalid.example.com/"},
        {"corvana://app/index.html", Kind::refuse, ""},
        {"blob:corvana://app/5d0c", Kind::refuse, ""},
        {"file:///C:/Windows/win.ini", Kind::refuse, ""},
    };
    for (const auto& c : cases) {
        const NavigationDecision d = decideNavigation(c.url, RESERVED_HOST_PAGE_ORIGIN, base);
        EXPECT_EQ(d.kind, c.kind) << c.url;
        EXPECT_EQ(d.externalUrl, c.external) << c.url;
    }
}

}  // namespace
}  // namespace corvana::host
