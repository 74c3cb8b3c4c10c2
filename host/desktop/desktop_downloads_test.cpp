/*
 * Checks safeDownloadName on a table of suggestions and on one overlong name, then
 * freeDownloadPath against a real folder. The folder test depends on its order: the first call
 * sees an empty folder, then the taken files are written, and the link comes last.
 * freeDownloadPath creates nothing itself, so each answer follows from the files made before it.
 */
#include "host/desktop/desktop_downloads.h"

#include <gtest/gtest.h>

#include <fstream>

namespace corvana::host {
namespace {

TEST(DesktopDownloads, SuggestedNamesAreMadeSafe) {
    const struct {
        std::string_view suggested;
        std::string_view safe;
    } cases[] = {
        {"满意度回访日报_2025-11-03.html", "满意度回访日报_2025-11-03.html"},
        {"report.csv", "report.csv"},
        {"../../.bashrc", ".bashrc"},
        {"/etc/passwd", "passwd"},
        {"..\\..\\win.ini", "win.ini"},
        {"a:b*c?.csv", "a_b_c_.csv"},
        {"tab\there\n.csv", "tab_here_.csv"},
        {"..", "下载"},
        {"", "下载"},
        {"dir/", "下载"},
        {"  name. . ", "name"},
    };
    for (const auto& c : cases) EXPECT_EQ(safeDownloadName(c.suggested), c.safe) << c.suggested;
}

TEST(DesktopDownloads, LongNamesKeepTheirExtensionAndWholeCharacters) {
    std::string longName;
    for (int i = 0; i < 100; ++i) longName += "日报";  // 600 bytes
    const std::string safe = safeDownloadName(longName + ".html");
    EXPECT_LE(safe.size(), 200u);
    // The limit of 200 less the 5 bytes of ".html" leaves 195 bytes, just 65 characters of 3
    // bytes; 65 is odd, so the last one is "日".
    EXPECT_TRUE(safe.ends_with("日.html")) << safe;
    EXPECT_EQ(safe.size(), 65u * 3u + 5u);  // 65 whole characters, the extension
}

TEST(DesktopDownloads, ExistingFilesAreNeverOverwritten) {
    const auto folder = std::filesystem::path(::testing::TempDir()) / "corvana-downloads";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    EXPECT_EQ(freeDownloadPath(folder, "日报.html"), folder / "日报.html");
    for (const char* taken : {"日报.html", "日报 (1).html", "README", ".profile"}) std::ofstream(folder / taken) << "x";
    EXPECT_EQ(freeDownloadPath(folder, "日报.html"), folder / "日报 (2).html");
    EXPECT_EQ(freeDownloadPath(folder, "README"), folder / "README (1)");
    // A leading dot starts no extension, so the number goes after the whole name.
    EXPECT_EQ(freeDownloadPath(folder, ".profile"), folder / ".profile (1)");
    EXPECT_EQ(freeDownloadPath(folder, "../日报.html"), folder / "日报 (2).html");
    // A dangling link counts as taken.
    std::filesystem::create_symlink(folder / "gone", folder / "link.csv");
    // symlink_status looks at the link itself; a check that followed it to "gone" would find
    // nothing there and call the name free.
    EXPECT_EQ(freeDownloadPath(folder, "link.csv"), folder / "link (1).csv");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace corvana::host
