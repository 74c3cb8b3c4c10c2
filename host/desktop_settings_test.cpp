/*
 * Checks the compiled-in settings and the functions that judge or decode their text. Each decoder
 * is given good input with a known result, then input that breaks one rule at a time, for which it
 * must return nothing.
 */
#include "host/desktop_settings.h"

#include <gtest/gtest.h>

namespace corvana::host {
namespace {

TEST(DesktopSettings, CompiledInSettingsHaveTheirForm) {
    const DesktopSettings& s = desktopSettings();
    EXPECT_EQ(s.version, "1.1.0");
    EXPECT_EQ(s.packageName, "corvana-desktop");
    EXPECT_FALSE(s.productName.empty());
    EXPECT_NE(s.applicationId.find('.'), std::string_view::npos);
    EXPECT_TRUE(isServerBaseUrl(s.serverBaseUrl)) << s.serverBaseUrl;
    EXPECT_TRUE(decodeUpdatePublicKey(s.updatePublicKey)) << s.updatePublicKey;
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
    // EXPECT rather than ASSERT lets the remaining addresses run after a failure, and the printed
    // address names the one that failed.
    for (const auto& c : cases) EXPECT_EQ(isServerBaseUrl(c.url), c.ok) << c.url;
}

TEST(DesktopSettings, Base64) {
    EXPECT_EQ(decodeBase64(""), "");
    EXPECT_EQ(decodeBase64("TWFu"), "Man");
    EXPECT_EQ(decodeBase64("TWE="), "Ma");
    EXPECT_EQ(decodeBase64("TQ=="), "M");
    // In turn: padding missing, a single character that carries only 6 bits, a character after the
    // padding, one outside the alphabet, and padding before the end.
    for (std::string_view bad : {"TQ", "T===", "TQ=a", "TW!u", "TQ==TWFu"}) {
        EXPECT_FALSE(decodeBase64(bad)) << bad;
    }
}

// The development key of the default build (its secret half is not kept).
constexpr std::string_view DEVELOPMENT_KEY =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgREVCNjdGMTUwMTc1Q0JERgpSV1RmeTNVQkZYKzIzdUpYTUpJVW1GbmZPYVJNZVRIdEMyYXhKcFVVVU5PZmdTTUtlWURhRTFqcgo=";

TEST(DesktopSettings, UpdatePublicKeyDecodes) {
    const auto key = decodeUpdatePublicKey(DEVELOPMENT_KEY);
    ASSERT_TRUE(key);
    // The comment names the id DEB67F150175CBDF; the key line stores it little-endian.
    const std::array<std::uint8_t, 8> id{0xDF, 0xCB, 0x75, 0x01, 0x15, 0x7F, 0xB6, 0xDE};
    EXPECT_EQ(key->keyId, id);
    // The key starts right after the id. Reading one byte too early would give 0xDE, the last byte
    // of the id.
    EXPECT_EQ(key->key[0], 0xE2);
}

TEST(DesktopSettings, UpdatePublicKeyOfAnotherFormIsRefused) {
    std::string damaged(DEVELOPMENT_KEY);
    // The length stays 152, so only the check of the characters can refuse this text.
    damaged[100] = '!';
    // A one-line file: the key line alone, padded to the right length.
    std::string keyLineOnly = "UldUZnkzVUJGWCsyM3VKWE1KSVVtRm5mT2FSTWVUSHRDMmF4SnBVVVVOT2ZnU01LZVlEYUUxanIK";
    keyLineOnly += std::string(152 - keyLineOnly.size(), '=');
    // Cutting four characters keeps whole base64 groups, 148 characters instead of 152, so that
    // text is wrong in length and content but not in its grouping.
    for (const std::string& bad : {std::string(), std::string(DEVELOPMENT_KEY.substr(4)), damaged, keyLineOnly}) {
        EXPECT_FALSE(decodeUpdatePublicKey(bad)) << bad;
    }
}

}  // namespace
}  // namespace corvana::host
