/*
 * Runs requireReleaseComment and releaseFileName on fixed strings, with no archive, key or
 * network. The refusals come in two kinds, told apart by how the message starts: a comment that
 * does not have the fixed form, and a well-formed comment that names something else than the
 * manifest. The helper refusal() turns the thrown UpdateError into its text, so a table can hold
 * inputs beside messages. The last two tests cover where the expected file name comes from, a
 * download URL, and what happens when that URL yields none.
 */
#include "update/release_comment.h"

#include <gtest/gtest.h>

#include "update/update_error.h"

namespace corvana::update {
namespace {

// Start of the refusal for a comment that cannot be read in the fixed form. The full message goes
// on to quote the comment and the one expected, as the "empty" case spells out.
constexpr std::string_view NAMES_NO_RELEASE = "the update's signature names no release";
// Start of the refusal for a comment that is well formed but differs. Only the parts that differ
// follow, each as "<part> <found>, not <expected>" and joined by "; ".
constexpr std::string_view ANOTHER_RELEASE = "the update's signature is for another release than the manifest announces: ";

// The error of requireReleaseComment, or "" when it accepts.
std::string refusal(std::string_view comment, const ReleaseIdentity& expected) {
    // Only UpdateError is caught: an exception of another type leaves the helper and fails the
    // test instead of passing for a refusal.
    try {
        requireReleaseComment(comment, expected);
        return "";
    } catch (const UpdateError& e) {
        return e.what();
    }
}

// Each comment is held against the same announced release, so a case differs from the accepted one
// only in what its name says.
TEST(ReleaseComment, OnlyTheAnnouncedReleaseInTheFixedFormIsAccepted) {
    // The manifest announces 1.3.0 for this platform at .../corvana-desktop-1.3.0-linux-x86_64.tar.gz.
    const ReleaseIdentity announced{"corvana-desktop-1.3.0-linux-x86_64.tar.gz", "1.3.0", "linux-x86_64-tar"};
    // The three announced parts in the fixed form. Cases about surplus text are built from it, so
    // nothing but the added text can be the reason for their refusal.
    const std::string genuine = "corvana-desktop-1.3.0-linux-x86_64.tar.gz: corvana-desktop 1.3.0 for linux-x86_64-tar";
    // The well-formed cases expect the whole message, which shows that parts that match are left
    // out: an older version under the right file name reports the version alone. Build metadata
    // counts here although comparePrecedence ignores it, so 1.3.0+rebuilt is refused for 1.3.0.
    // The malformed cases mostly check the start only, since the rest repeats both comments.
    const struct {
        std::string name;
        std::string comment;
        std::string outcome;  // "" accepted; else the refusal, or its start when it ends with "…"
    } cases[] = {
        {"the form tools/release writes", genuine, ""},
        {"an older genuine release announced as newer",
         "corvana-desktop-1.2.0-linux-x86_64.tar.gz: corvana-desktop 1.2.0 for linux-x86_64-tar",
         std::string(ANOTHER_RELEASE) +
             "version 1.2.0, not 1.3.0; file corvana-desktop-1.2.0-linux-x86_64.tar.gz, not "
             "corvana-desktop-1.3.0-linux-x86_64.tar.gz"},
        {"an older release under the newer one's file name",
         "corvana-desktop-1.3.0-linux-x86_64.tar.gz: corvana-desktop 1.2.0 for linux-x86_64-tar",
         std::string(ANOTHER_RELEASE) + "version 1.2.0, not 1.3.0"},
        {"the same version with other build metadata",
         "corvana-desktop-1.3.0-linux-x86_64.tar.gz: corvana-desktop 1.3.0+rebuilt for linux-x86_64-tar",
         std::string(ANOTHER_RELEASE) + "version 1.3.0+rebuilt, not 1.3.0"},
        {"another platform's archive",
         "corvana-desktop-1.3.0-linux-x86_64.tar.gz: corvana-desktop 1.3.0 for windows-x86_64-nsis",
         std::string(ANOTHER_RELEASE) + "platform windows-x86_64-nsis, not linux-x86_64-tar"},
        {"the platform without its installer kind",
         "corvana-desktop-1.3.0-linux-x86_64.tar.gz: corvana-desktop 1.3.0 for linux-x86_64",
         std::string(ANOTHER_RELEASE) + "platform linux-x86_64, not linux-x86_64-tar"},
        {"another file", "corvana-desktop-1.3.0-debug.tar.gz: corvana-desktop 1.3.0 for linux-x86_64-tar",
         std::string(ANOTHER_RELEASE) + "file corvana-desktop-1.3.0-debug.tar.gz, not corvana-desktop-1.3.0-linux-x86_64.tar.gz"},
        {"text after it", genuine + " (rebuilt)", std::string(NAMES_NO_RELEASE) + "…"},
        {"a space after it", genuine + " ", std::string(NAMES_NO_RELEASE) + "…"},
        {"text before it", "signed " + genuine, std::string(NAMES_NO_RELEASE) + "…"},
        {"a second comment after it", genuine + " " + genuine, std::string(NAMES_NO_RELEASE) + "…"},
        {"no file", "corvana-desktop 1.3.0 for linux-x86_64-tar", std::string(NAMES_NO_RELEASE) + "…"},
        {"an empty file", ": corvana-desktop 1.3.0 for linux-x86_64-tar", std::string(NAMES_NO_RELEASE) + "…"},
        {"a file with a folder", "v1.3.0/corvana-desktop-1.3.0-linux-x86_64.tar.gz: corvana-desktop 1.3.0 for linux-x86_64-tar",
         std::string(NAMES_NO_RELEASE) + "…"},
        {"no version", "corvana-desktop-1.3.0-linux-x86_64.tar.gz: corvana-desktop  for linux-x86_64-tar",
         std::string(NAMES_NO_RELEASE) + "…"},
        {"a version that is not semantic", "corvana-desktop-1.3.0-linux-x86_64.tar.gz: corvana-desktop v1.3.0 for linux-x86_64-tar",
         std::string(NAMES_NO_RELEASE) + "…"},
        {"no platform", "corvana-desktop-1.3.0-linux-x86_64.tar.gz: corvana-desktop 1.3.0", std::string(NAMES_NO_RELEASE) + "…"},
        {"an empty platform", "corvana-desktop-1.3.0-linux-x86_64.tar.gz: corvana-desktop 1.3.0 for ",
         std::string(NAMES_NO_RELEASE) + "…"},
        {"another program", "corvana-desktop-1.3.0-linux-x86_64.tar.gz: corvana-report 1.3.0 for linux-x86_64-tar",
         std::string(NAMES_NO_RELEASE) + "…"},
        {"a tab for a space", "corvana-desktop-1.3.0-linux-x86_64.tar.gz:\tcorvana-desktop 1.3.0 for linux-x86_64-tar",
         std::string(NAMES_NO_RELEASE) + "…"},
        {"a comment naming only a version", "corvana 1.3.0", std::string(NAMES_NO_RELEASE) + "…"},
        {"empty", "",
         std::string(NAMES_NO_RELEASE) + ": its trusted comment is \"\" where \"" + genuine + "\" is expected"},
    };
    for (const auto& c : cases) {
        const std::string error = refusal(c.comment, announced);
        // The closing "…" is a marker of this table and not part of any message; it selects the
        // comparison by prefix.
        if (c.outcome.ends_with("…")) {
            // The marker takes several bytes in UTF-8, so its own size is cut off instead of one
            // character.
            EXPECT_TRUE(error.starts_with(c.outcome.substr(0, c.outcome.size() - std::string_view("…").size())))
                << c.name << ": " << error;
        } else {
            // Compares the whole text, so a part reported needlessly fails the case as well; for
            // the accepted comment the expected text is "".
            EXPECT_EQ(error, c.outcome) << c.name;
        }
    }
}

// A URL ending in "/" gives an empty file name. It must not act as a wildcard: a well-formed
// comment with the right version and platform is still refused for its file.
TEST(ReleaseComment, AManifestURLThatNamesNoFileMatchesNoComment) {
    const ReleaseIdentity announced{releaseFileName("https://h/desktop/releases/v1.3.0/"), "1.3.0", "linux-x86_64-tar"};
    // The comment does name a file, so the refusal is of the second kind, and the empty expected
    // name is shown as "(none)".
    EXPECT_EQ(refusal("corvana-desktop.tar.gz: corvana-desktop 1.3.0 for linux-x86_64-tar", announced),
              std::string(ANOTHER_RELEASE) + "file corvana-desktop.tar.gz, not (none)");
}

TEST(ReleaseComment, TheFileNameIsTheLastSegmentOfTheURLsPath) {
    const struct {
        std::string_view url;
        std::string_view file;
    } cases[] = {
        {"https://h/desktop/releases/v1.2.0/corvana-desktop-1.2.0-linux-x86_64.tar.gz",
         "corvana-desktop-1.2.0-linux-x86_64.tar.gz"},
        {"http://127.0.0.1:8080/x.tar", "x.tar"},
        {"https://h/releases/a.tar.gz?token=1/2#part/3", "a.tar.gz"},
        {"https://h/releases/a%2Bb.tar.gz", "a%2Bb.tar.gz"},
        {"https://h/releases/", ""},
        {"https://h/", ""},
        {"https://h", ""},
        {"https://h?x=/a.tar", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(releaseFileName(c.url), c.file) << c.url;
}

}  // namespace
}  // namespace corvana::update
