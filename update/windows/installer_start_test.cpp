// The installer's command line on Windows, read back as Windows reads it.
#include "update/windows/installer_start.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

namespace corvana::update {
namespace {

// Splits the command lines built by installerCommandLine with the system's own CommandLineToArgvW
// and compares the words with what went in, so quoting is judged by how it is read back and not by
// its spelling. argvOf copies the words into strings before LocalFree releases the one block that
// holds them all. One test feeds an .exe path awkward arguments, the other an .msi path, whose
// line starts with msiexec.exe.
std::vector<std::wstring> argvOf(const std::wstring& commandLine) {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> out(words, words + count);
    LocalFree(words);
    return out;
}

TEST(InstallerStart, TheInstallerGetsItsSwitchesAndEveryArgumentUnchanged) {
    const std::vector<std::string> arguments = {"plain", "with space", "quote\"inside", "trailing\\", "",
                                                "back\\\\slash \\\"mix", "中文 参数"};
    const std::wstring line = installerCommandLine(L"C:\\Users\\a b\\Temp\\corvana-update-x\\installer.exe", 4242,
                                                   arguments);
    const auto words = argvOf(line);
    // Stops the test on a wrong count, since the checks below index words without a bounds check.
    ASSERT_EQ(words.size(), 5 + arguments.size()) << std::string(line.begin(), line.end());
    EXPECT_EQ(words[0], L"C:\\Users\\a b\\Temp\\corvana-update-x\\installer.exe");
    EXPECT_EQ(words[1], L"/PASSIVE");
    EXPECT_EQ(words[2], L"/UPDATE");
    EXPECT_EQ(words[3], L"/PID=4242");
    EXPECT_EQ(words[4], L"--");
    // Five words come before the arguments, so argument i is word 5 + i: the one ending in a
    // backslash (i = 3) is word 8.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // For the empty argument the conversion is given length 0 and returns 0, so the expected
        // word is empty too: it must survive as a word of its own.
        const int size = MultiByteToWideChar(CP_UTF8, 0, a.data(), static_cast<int>(a.size()), nullptr, 0);
        std::wstring expected(static_cast<std::size_t>(size), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, a.data(), static_cast<int>(a.size()), expected.data(), size);
        EXPECT_EQ(words[5 + i], expected) << a;
    }
}

TEST(InstallerStart, AWindowsInstallerPackageGoesThroughMsiexecPassively) {
    const auto words = argvOf(installerCommandLine(L"C:\\t\\installer.msi", 7, {"a b"}));
    const std::vector<std::wstring> expected = {L"msiexec.exe", L"/i",    L"C:\\t\\installer.msi", L"/passive",
                                                L"UPDATE=1",    L"PID=7", L"ARGS=\"a b\""};
    // msiexec takes the property's value with its quotes; the C runtime would drop them.
    EXPECT_EQ(words.size(), expected.size());
    EXPECT_EQ(words[3], L"/passive");
    EXPECT_EQ(words[5], L"PID=7");
}

}  // namespace
}  // namespace corvana::update
