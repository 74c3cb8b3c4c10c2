#include "host/desktop/window.h"

#include <gtest/gtest.h>

#include "host/resources/page_resources.h"

namespace corvana::host {
namespace {

TEST(WindowConfiguration, TheWindowOfTheSettings) {
    const WindowConfiguration c = windowConfiguration(desktopSettings(), pageResources());
    EXPECT_EQ(c.label, "main");
    EXPECT_EQ(c.title, "岚枢");
    EXPECT_EQ(std::pair(c.width, c.height), std::pair(1440, 900));
    EXPECT_EQ(std::pair(c.minWidth, c.minHeight), std::pair(1100, 720));
    EXPECT_EQ(c.startUrl, "corvana://app/index.html");
    EXPECT_TRUE(c.contentSecurityPolicy.ends_with("connect-src 'self' " + std::string(desktopSettings().serverBaseUrl) +
                                                  " corvana://app"));
    EXPECT_EQ(c.resources.data(), pageResources().data());
    EXPECT_FALSE(c.automation);
}

TEST(WindowConfiguration, FailsWithoutAPageOrWithSettingsOfTheWrongForm) {
    DesktopSettings settings = desktopSettings();
    EXPECT_THROW(windowConfiguration(settings, ResourceTable{}), std::runtime_error);
    settings.serverBaseUrl = "https://corvana.invalid/";
    EXPECT_THROW(windowConfiguration(settings, pageResources()), std::runtime_error);
    settings = desktopSettings();
    settings.updatePublicKey = "RWTfy3UBFX+23uJXMJIUmFnfOaRMeTHtC2axJpUUUNOfgSMKeYDaE1jr";
    EXPECT_THROW(windowConfiguration(settings, pageResources()), std::runtime_error);
}

}  // namespace
}  // namespace corvana::host
