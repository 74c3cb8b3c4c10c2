/*
 * Checks that the compiled-in settings have the form the host needs, and that isServerBaseUrl
 * holds only for a scheme and host with an optional port.
 */
#include "host/desktop/desktop_settings.h"

#include <gtest/gtest.h>

#include "update/minisign_verify.h"

namespace corvana::host {
namespace {

TEST(DesktopSettings, CompiledInSettingsHaveTheirForm) {
    const DesktopSettings& s = desktopSettings();
    // Compared as an exact value, so a new version number in the build has to be entered here too.
    EXPECT_EQ(s.version, "1.1.0");
    EXPECT_EQ(s.packageName, "corvana-desktop");
    EXPECT_FALSE(s.productName.empty());
    EXPECT_NE(s.applicationId.find('.'), std::string_view::npos);
    EXPECT_TRUE(isServerBaseUrl(s.serverBaseUrl)) << s.serverBaseUrl;
    EXPECT_TRUE(update::decodeMinisignPublicKey(s.updatePublicKey)) << s.updatePublicKey;
}

TEST(DesktopSettings, ServerBaseUrlIsSchemeAndHostOnly) {
    const struct {
        std::string_view url;
        bool ok;
    } cases[] = {
        {"https://corvana.invalid", true},
        {"http://127.0.0.1:8080", true},
        {"https://callcentre.example.com", true},
        {"https://corvana.invalid/", false},
        {"https://corvana.invalid/api", false},
        {"https://corvana.invalid?x=1", false},
        {"https://", false},
        {"https://:8080", false},
        {"https://host:", false},
        {"https://host:80a", false},
        {"ftp://host", false},
        {"corvana.invalid", false},
        {"https://user@host", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isServerBaseUrl(c.url), c.ok) << c.url;
}

}  // namespace
}  // namespace corvana::host
