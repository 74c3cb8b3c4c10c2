/*
 * Exercises UpdateService end to end on Linux: real minisign keys, real gzip archives, a scripted
 * HTTP server and a versions folder on disk. A test packs a program with releaseArchive, signs it
 * with sign, announces it with publish, then takes a service built from settings() through check,
 * downloadAndInstall and, in some tests, restart. Results are read back from the file system: the
 * folders under versions/, the target of `current`, and the folder for downloads. The key pairs
 * are shared by the whole suite, while the folders and the server belong to one test. An archive
 * must be published before check, and check must find it before downloadAndInstall.
 */
#include "update/update_service.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "test_support/read_file.h"
#include "test_support/scripted_http_server.h"
#include "update/archive_install.h"
#include "update/update_error.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace corvana::update {
namespace {

void writeFile(const fs::path& file, std::string_view bytes, fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // the mode is set and before a caller runs, signs or packs the file.
    std::ofstream(file, std::ios::binary) << bytes;
    // Set explicitly, because the mode a new file gets depends on the umask.
    fs::permissions(file, mode);
}

// Standard base64 with padding, used for both the public key in the settings and the signature in
// the manifest.
std::string base64(std::string_view bytes) {
    // The encoded length counts a terminating NUL: 3 bytes need 4 characters plus the NUL, so 5
    // are allocated and pop_back leaves 4. Without that step the NUL would end up inside the
    // manifest's JSON.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();
    return text;
}

// Runs one shell command that must end with status 0. A failed ASSERT leaves only this function:
// the test is marked failed, but the caller goes on with whatever files the command left. Input
// comes from /dev/null, so a tool that prompts gets end of file instead of blocking the test.
void run(const std::string& command) {
    ASSERT_EQ(std::system((command + " </dev/null >/dev/null 2>&1").c_str()), 0) << command;
}

// Mode 0755.
const fs::perms EXECUTABLE = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;

// The trusted comment tools/release would sign 1.2.0's archive with, as the
// server below publishes it.
const std::string GENUINE_COMMENT = "corvana-desktop.tar.gz: corvana-desktop 1.2.0 for linux-x86_64-tar";

// The running version's stand-in.
const std::string OLD_PROGRAM = "#!/bin/sh\necho 1.1.0\n";

// New versions' stand-ins. The good one records its arguments and its real
// path into $CORVANA_TEST_RECORD and reports that it is up.
const std::string GOOD_PROGRAM =
    "#!/bin/sh\n"
    "{ printf '%s\\n' \"$(readlink -f \"$0\")\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } "
    "> \"$CORVANA_TEST_RECORD\"\n"
    "printf x >&\"$CORVANA_UPDATE_READY_FD\"\n";
// Exits successfully but writes nothing to the ready descriptor, so a clean exit status alone must
// not count as having started.
const std::string SILENT_PROGRAM = "#!/bin/sh\nexit 0\n";
// The exec makes the sleep the started process itself, with no shell as its parent, so ending that
// process leaves no sleeping child behind. Its 30 seconds outlast each readyWait used here (10 s
// and 1.5 s).
const std::string HANGING_PROGRAM = "#!/bin/sh\nexec sleep 30\n";
// Packed with the executable mode like the others, but it has neither a #! line nor a binary
// header, so the kernel refuses to execute it.
const std::string NOT_A_PROGRAM = "this is no program\n";

// A temporary root with the running version installed
// (versions/1.1.0/corvana-desktop, current -> versions/1.1.0), minisign key
// pairs, signed release archives, and the server publishing them.
class UpdateServiceTest : public testing::Test {
protected:
    // Makes the two key pairs once for all tests. -W creates keys without a password, which lets
    // sign run unattended. The settings carry the public half of "update"; "other" is for
    // signatures that are well formed but made by the wrong key.
    static void SetUpTestSuite() {
        keys_ = new fs::path(makePrivateTempFolder());
        for (const char* name : {"update", "other"}) {
            run(std::string(CORVANA_MINISIGN) + " -G -W -p '" + (*keys_ / name).string() + ".pub' -s '" +
                (*keys_ / name).string() + ".key'");
        }
    }
    static void TearDownTestSuite() {
        fs::remove_all(*keys_);
        delete keys_;
        keys_ = nullptr;
    }

    // Gives each test its own tree. Downloads go to temp_, apart from the install root, so an
    // empty temp_ shows that no download was left behind.
    void SetUp() override {
        work_ = makePrivateTempFolder();
        root_ = work_ / "root";
        temp_ = work_ / "temp";
        fs::create_directories(root_ / "versions" / "1.1.0");
        fs::create_directories(temp_);
        writeFile(oldExecutable(), OLD_PROGRAM, EXECUTABLE);
        // The link's target is relative to root_, and currentTarget compares that exact text,
        // "versions/1.1.0".
        fs::create_directory_symlink("versions/1.1.0", root_ / "current");
        // The started program finds this path through the environment it inherits from the test
        // process.
        record_ = work_ / "record.txt";
        ::setenv("CORVANA_TEST_RECORD", record_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("CORVANA_TEST_RECORD");
        fs::remove_all(work_);
    }

    fs::path oldExecutable() const { return root_ / "versions" / "1.1.0" / "corvana-desktop"; }

    // A gzip tar of a program folder holding `program` as corvana-desktop and a data file.
    std::string releaseArchive(const std::string& program, const std::string& data = "new data\n") {
        const fs::path folder = work_ / "release";
        // Cleared first, because a test may build several archives and a file from an earlier one
        // must not slip into the next.
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        writeFile(folder / "corvana-desktop", program, EXECUTABLE);
        writeFile(folder / "data" / "notes.txt", data);
        const fs::path archive = work_ / "release.tar.gz";
        // Packing "." from inside the folder puts corvana-desktop at the archive's top level, with
        // no enclosing folder, so it lands directly in the new version's folder.
        run("tar -czf '" + archive.string() + "' -C '" + folder.string() + "' .");
        return test_support::readFile(archive);
    }

    // The base64 of minisign's signature file of `bytes` under the key
    // `name`, its trusted comment naming the release as tools/release does.
    // (`legacy`: the legacy form, minisign -S -l).
    std::string sign(std::string_view bytes, const char* name, const std::string& trustedComment = GENUINE_COMMENT,
                     bool legacy = false) {
        // One scratch name serves each call, so a later signature overwrites the earlier one; the
        // result is therefore returned as text. The name does not reach the signed comment,
        // because -t sets that comment in full.
        const fs::path file = work_ / "signed";
        writeFile(file, bytes);
        // The comment is put between single quotes for the shell, so it must not contain one
        // itself.
        run(std::string(CORVANA_MINISIGN) + " -S" + (legacy ? " -l" : "") + " -s '" + (*keys_ / name).string() + ".key' -m '" + file.string() +
            "' -x '" + file.string() + ".minisig' -t '" + trustedComment + "'");
        return base64(test_support::readFile(file.string() + ".minisig"));
    }

    // Publishes `archive` with `signature` as 1.2.0's archive, and a manifest
    // announcing it as `version`.
    void publish(const std::string& archive, const std::string& signature, const std::string& version = "1.2.0") {
        // The archive's URL stays at v1.2.0 whatever `version` says. Announcing 1.3.0 thus changes
        // the manifest's version but not the file name or the bytes, which is how a genuine old
        // release is offered as a newer one. The signature goes into the JSON unescaped, so it
        // must hold no quote or backslash.
        server_.answer("/desktop/releases/v1.2.0/corvana-desktop.tar.gz", {200, archive});
        server_.answer("/desktop/latest.json",
                       {200, R"({"version":")" + version + R"(","notes":"n","pub_date":"2026-12-01T08:00:00Z",)"
                             R"("platforms":{"linux-x86_64-tar":{"url":")" +
                                 server_.url("/desktop/releases/v1.2.0/corvana-desktop.tar.gz") +
                                 R"(","signature":")" + signature + R"("}}})"});
    }

    // Settings of a running 1.1.0, older than the published 1.2.0. With `installed` false the
    // layout stays empty, as for a copy outside a versions folder.
    UpdateSettings settings(bool installed = true) {
        UpdateSettings s;
        s.endpoint = updateEndpoint(server_.baseUrl());
        s.publicKey = base64(test_support::readFile(*keys_ / "update.pub"));
        s.currentVersion = "1.1.0";
        s.platform = LINUX_X86_64;
        if (installed) s.layout = findInstallLayout(oldExecutable());
        // An argument with a space and an empty one show that arguments reach the new version one
        // by one, neither split nor dropped.
        s.arguments = {"--automation", "two words", ""};
        s.stallLimit = 2s;
        s.readyWait = 10'000ms;  // a loaded machine may take a while to start a shell
        s.tempParent = temp_;
        return s;
    }

    // The folders under versions/, sorted.
    std::vector<std::string> versionFolders() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_ / "versions")) names.push_back(entry.path().filename());
        // Directory iteration has no defined order; sorting allows comparison with a fixed list
        // and puts "1.1.0" before "1.2.0-" and its suffix.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Reads the link itself without following it, so the check is on what `current` says and not
    // on whether the target exists.
    std::string currentTarget() const { return fs::read_symlink(root_ / "current").string(); }

    // The one folder under versions/ beside the running version's.
    fs::path newFolder() const {
        for (const std::string& name : versionFolders()) {
            // Canonical because GOOD_PROGRAM records its path through readlink -f; the two would
            // differ if the temporary folder were reached through a symbolic link. With no new
            // folder the result is an empty path.
            if (name != "1.1.0") return fs::canonical(root_ / "versions" / name);
        }
        return {};
    }

    // Everything as it was before the update.
    void expectUntouched(const std::string& what) const {
        // EXPECT and not ASSERT, so one failure still reports the remaining checks; `what` tells
        // which case of a table it was.
        EXPECT_EQ(versionFolders(), std::vector<std::string>{"1.1.0"}) << what;
        EXPECT_EQ(currentTarget(), "versions/1.1.0") << what;
        EXPECT_EQ(test_support::readFile(oldExecutable()), OLD_PROGRAM) << what;
        EXPECT_TRUE(fs::is_empty(temp_)) << what;
    }

    // A pointer, so the path is created and freed by the suite's set-up and tear-down and not
    // during static initialization.
    static fs::path* keys_;
    fs::path work_, root_, temp_, record_;
    ScriptedHttpServer server_;
};
fs::path* UpdateServiceTest::keys_ = nullptr;

TEST_F(UpdateServiceTest, ASignedReleaseIsInstalledBesideTheRunningVersion) {
    const std::string archive = releaseArchive(GOOD_PROGRAM);
    publish(archive, sign(archive, "update"));
    UpdateService service(settings());
    const auto update = service.check(15s);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->version, "1.2.0");

    // The first event must carry the full length and the last must be `finished`; a count of at
    // least three means something was reported in between. The ASSERT on the count also keeps
    // front() and back() off an empty vector.
    std::vector<DownloadEvent> events;
    EXPECT_EQ(service.downloadAndInstall([&](const DownloadEvent& e) { events.push_back(e); }),
              InstallOutcome::installed);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().length, static_cast<long long>(archive.size()));
    EXPECT_EQ(events.back().kind, DownloadEvent::Kind::finished);

    const auto folders = versionFolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], "1.1.0");
    EXPECT_TRUE(folders[1].starts_with("1.2.0-")) << folders[1];
    EXPECT_EQ(currentTarget(), "versions/1.1.0");  // until the new version has started
    EXPECT_EQ(test_support::readFile(root_ / "versions" / folders[1] / "corvana-desktop"), GOOD_PROGRAM);
    EXPECT_EQ(test_support::readFile(root_ / "versions" / folders[1] / "data" / "notes.txt"), "new data\n");
    EXPECT_EQ(test_support::readFile(oldExecutable()), OLD_PROGRAM);
    EXPECT_TRUE(fs::is_empty(temp_));  // the download is gone
}

TEST_F(UpdateServiceTest, NothingIsInstalledUnlessTheWholeFileIsSignedByTheKey) {
    const std::string archive = releaseArchive(GOOD_PROGRAM);
    std::string tampered = archive;
    // Flipping one bit keeps the length, so only the signature check can tell this file from the
    // genuine one.
    tampered[tampered.size() / 2] ^= 0x20;
    const struct {
        std::string name;
        std::string published;
        std::string signature;
    } cases[] = {
        {"one byte changed", tampered, sign(archive, "update")},
        {"signed by another key", archive, sign(archive, "other")},
        {"signature of another file", archive, sign(tampered, "update")},
        {"signature not base64", archive, "%%%"},
    };
    // Each case has a manifest that check accepts, even with a signature that is not base64, so
    // the refusal has to come from downloadAndInstall.
    for (const auto& c : cases) {
        publish(c.published, c.signature);
        UpdateService service(settings());
        ASSERT_TRUE(service.check(15s)) << c.name;
        bool finished = false;
        // `finished` is captured by reference and so survives the exception. It shows that
        // verification ran on the complete file and not on a partial download.
        EXPECT_THROW(service.downloadAndInstall([&](const DownloadEvent& e) {
            finished = finished || e.kind == DownloadEvent::Kind::finished;
        }),
                     UpdateError)
            << c.name;
        EXPECT_TRUE(finished) << c.name << ": the refusal comes after the whole download";
        expectUntouched(c.name);
    }
}

// A legacy signature needs the whole file in memory: it is checked on a small
// file only, whatever the download's own limit.
TEST_F(UpdateServiceTest, ALegacySignatureIsCheckedOnlyOnASmallRelease) {
    const std::string small = releaseArchive(GOOD_PROGRAM);
    ASSERT_LE(small.size(), LARGEST_LEGACY_SIGNED_BYTES);
    publish(small, sign(small, "update", GENUINE_COMMENT, true));
    {
        // The inner scope ends this service, which would otherwise go on holding its unpacked
        // version, before that folder is deleted and the second half begins.
        UpdateService service(settings());
        ASSERT_TRUE(service.check(15s));
        EXPECT_EQ(service.downloadAndInstall([](const DownloadEvent&) {}), InstallOutcome::installed);
    }
    // Nothing restarted into this version, so its folder is removed by hand; expectUntouched below
    // accepts 1.1.0 alone.
    fs::remove_all(newFolder());

    // Random bytes hardly compress, so the archive stays above the limit, where zeros would shrink
    // far below it. The fixed seed gives the same bytes on each run, and the ASSERT below confirms
    // the size.
    std::mt19937 random(26);
    std::string noise(LARGEST_LEGACY_SIGNED_BYTES + 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string large = releaseArchive(GOOD_PROGRAM, noise);
    ASSERT_GT(large.size(), LARGEST_LEGACY_SIGNED_BYTES);
    publish(large, sign(large, "update", GENUINE_COMMENT, true));
    UpdateService service(settings());
    ASSERT_TRUE(service.check(15s));
    // Caught by hand because the message is compared as well; ADD_FAILURE covers the case where
    // nothing is thrown.
    try {
        service.downloadAndInstall([](const DownloadEvent&) {});
        ADD_FAILURE() << "installed";
    } catch (const UpdateError& e) {
        EXPECT_EQ(std::string(e.what()), "the update's file is larger than " + std::to_string(LARGEST_LEGACY_SIGNED_BYTES) +
                                             " bytes, the most that a signature of the legacy form (Ed) is checked on");
    }
    expectUntouched("a large release with a legacy signature");
}

// The signatures here are all valid ones by the configured key, so only the comparison of the
// trusted comment with the manifest can refuse them. Each of the first four cases differs in one
// part: announced as 1.3.0, the file name and platform still match and the error names the version
// alone. The last has a comment that cannot be read as a release at all.
TEST_F(UpdateServiceTest, NothingIsInstalledUnlessTheSignatureNamesTheReleaseAnnounced) {
    const std::string archive = releaseArchive(GOOD_PROGRAM);
    const std::string another = "the update's signature is for another release than the manifest announces: ";
    const struct {
        std::string name;
        std::string trustedComment;
        std::string announced;
        std::string error;  // the refusal's start
    } cases[] = {
        {"the genuine 1.2.0 announced as 1.3.0", GENUINE_COMMENT, "1.3.0", another + "version 1.2.0, not 1.3.0"},
        {"the genuine 1.2.0 announced as 9.9.9", GENUINE_COMMENT, "9.9.9", another + "version 1.2.0, not 9.9.9"},
        {"another platform's archive", "corvana-desktop.tar.gz: corvana-desktop 1.2.0 for windows-x86_64-nsis",
         "1.2.0", another + "platform windows-x86_64-nsis, not linux-x86_64-tar"},
        {"another archive of the version", "corvana-desktop-debug.tar.gz: corvana-desktop 1.2.0 for linux-x86_64-tar",
         "1.2.0", another + "file corvana-desktop-debug.tar.gz, not corvana-desktop.tar.gz"},
        {"a comment that names no release", "corvana 1.2.0", "1.2.0", "the update's signature names no release"},
    };
    for (const auto& c : cases) {
        publish(archive, sign(archive, "update", c.trustedComment), c.announced);
        UpdateService service(settings());
        const auto update = service.check(15s);
        ASSERT_TRUE(update) << c.name;
        EXPECT_EQ(update->version, c.announced) << c.name;
        try {
            service.downloadAndInstall([](const DownloadEvent&) {});
            ADD_FAILURE() << c.name << ": installed";
        } catch (const UpdateError& e) {
            // Only the start is compared, so the message may go on with further detail.
            EXPECT_TRUE(std::string(e.what()).starts_with(c.error)) << c.name << ": " << e.what();
        }
        expectUntouched(c.name);
    }
}

TEST_F(UpdateServiceTest, AReleaseLargerThanTheLargestDownloadIsRefused) {
    const std::string archive = releaseArchive(GOOD_PROGRAM);
    publish(archive, sign(archive, "update"));
    UpdateSettings small = settings();
    // One byte below the real size, the tightest limit that must still refuse: an archive of 500
    // bytes would get a limit of 499. The signature is valid, so size is the only ground for
    // refusal.
    small.largestDownload = archive.size() - 1;
    UpdateService service(small);
    ASSERT_TRUE(service.check(15s));
    try {
        service.downloadAndInstall([](const DownloadEvent&) {});
        ADD_FAILURE() << "installed";
    } catch (const UpdateError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("the release is larger than the largest download, " +
                                                       std::to_string(archive.size() - 1) + " bytes"))
            << e.what();
    }
    expectUntouched("too large");
}

TEST_F(UpdateServiceTest, InstallNeedsAFoundUpdateAndTheVersionsLayout) {
    const std::string archive = releaseArchive(GOOD_PROGRAM);
    publish(archive, sign(archive, "update"));
    auto ignore = [](const DownloadEvent&) {};
    {
        UpdateService service(settings());
        EXPECT_THROW(service.downloadAndInstall(ignore), UpdateError);  // no check yet
        // A 204 means there is no update: check succeeds, returns nothing and leaves nothing held,
        // so the install below fails just as it did before any check.
        server_.answer("/desktop/latest.json", {204, ""});
        EXPECT_FALSE(service.check(15s));
        EXPECT_THROW(service.downloadAndInstall(ignore), UpdateError);  // the check found nothing
    }
    // Puts back the manifest that the 204 replaced, so that the next service does hold an update
    // and fails for its missing layout instead.
    publish(archive, sign(archive, "update"));
    UpdateService outside(settings(false));
    ASSERT_TRUE(outside.check(15s));
    try {
        outside.downloadAndInstall(ignore);
        ADD_FAILURE() << "installed outside the versions layout";
    } catch (const UpdateError& e) {
        EXPECT_EQ(std::string(e.what()), NOT_INSTALLED_MESSAGE);
    }
    // The archive's path was never requested: the layout is checked before the download starts.
    for (const auto& request : server_.requests()) EXPECT_EQ(request.path, "/desktop/latest.json");
    expectUntouched("outside the layout");
}

TEST_F(UpdateServiceTest, RestartStartsTheNewVersionWithTheSameArguments) {
    const std::string archive = releaseArchive(GOOD_PROGRAM);
    publish(archive, sign(archive, "update"));
    UpdateService service(settings());
    ASSERT_TRUE(service.check(15s));
    service.downloadAndInstall([](const DownloadEvent&) {});
    // Taken before the restart to compare with afterwards; the local variable hides the method of
    // the same name, hence `this->`.
    const fs::path newFolder = this->newFolder();
    EXPECT_EQ(currentTarget(), "versions/1.1.0");

    service.restart();  // returns: the new version said it is up, and it is current

    // The program writes its record before it sends the ready byte, so the file is complete by the
    // time restart returns. Brackets around each argument make the empty one visible as [].
    EXPECT_EQ(test_support::readFile(record_),
              (newFolder / "corvana-desktop").string() + "\n[--automation]\n[two words]\n[]\n");
    EXPECT_EQ(currentTarget(), "versions/" + newFolder.filename().string());
    EXPECT_TRUE(fs::exists(oldExecutable()));  // until the new version cleans up

    EXPECT_EQ(fs::read_symlink(root_ / "previous"), "versions/1.1.0");

    // The new version, once up, removes any half-unpacked folder and keeps the
    // one it replaced, to go back to.
    fs::create_directories(root_ / "versions" / "1.3.0-broken" / "sub");
    // Found from the new executable, so the clean-up below acts as the new version would, with its
    // own folder as the running one.
    const auto layout = findInstallLayout(newFolder / "corvana-desktop");
    ASSERT_TRUE(layout);
    UpdateSettings next = settings();
    next.layout = layout;
    UpdateService(next).removeStaleVersions();
    EXPECT_EQ(versionFolders(), (std::vector<std::string>{"1.1.0", newFolder.filename().string()}));

    // Going back: `current` pointed where `previous` points. The old version
    // then starts, and its clean-up removes the version it was updated to.
    fs::create_symlink(fs::read_symlink(root_ / "previous"), root_ / "current.back");
    // Renaming replaces the existing link in one step, so `current` is at no moment missing;
    // creating a link directly under that name would fail because it exists.
    fs::rename(root_ / "current.back", root_ / "current");
    EXPECT_EQ(test_support::readFile(root_ / "current" / "corvana-desktop"), OLD_PROGRAM);
    // These settings have the old executable's layout, and both `current` and `previous` now name
    // versions/1.1.0, so nothing keeps the newer folder.
    UpdateService(settings()).removeStaleVersions();
    EXPECT_EQ(versionFolders(), std::vector<std::string>{"1.1.0"});
}

TEST_F(UpdateServiceTest, ANewVersionThatDoesNotReportIsRemovedAndTheRunningOneStaysCurrent) {
    const struct {
        std::string name;
        std::string program;
    } cases[] = {{"ends without the byte", SILENT_PROGRAM},
                 {"never answers", HANGING_PROGRAM},
                 {"cannot be executed", NOT_A_PROGRAM}};
    for (const auto& c : cases) {
        const std::string archive = releaseArchive(c.program);
        publish(archive, sign(archive, "update"));
        UpdateSettings quick = settings();
        // Short, because the hanging program uses up the whole wait. The 10 s bound below lies
        // well under its 30 s sleep, so passing it shows that the wait was cut off and not that
        // the program ended.
        quick.readyWait = 1500ms;
        UpdateService service(quick);
        ASSERT_TRUE(service.check(15s)) << c.name;
        service.downloadAndInstall([](const DownloadEvent&) {});
        // Proves that a new folder was there before restart, so expectUntouched afterwards shows
        // its removal.
        ASSERT_EQ(versionFolders().size(), 2u) << c.name;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_THROW(service.restart(), UpdateError) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << c.name;
        expectUntouched(c.name);
    }
}

TEST_F(UpdateServiceTest, OneInstallAtATimeAndAnAbandonedRestartRemovesItsVersion) {
    const std::string archive = releaseArchive(HANGING_PROGRAM);
    publish(archive, sign(archive, "update"));
    UpdateService first(settings());
    ASSERT_TRUE(first.check(15s));
    first.downloadAndInstall([](const DownloadEvent&) {});
    const fs::path waiting = newFolder();

    // Another copy cannot install while the first one's new version waits for its restart.
    UpdateService second(settings());
    ASSERT_TRUE(second.check(15s));
    try {
        second.downloadAndInstall([](const DownloadEvent&) {});
        ADD_FAILURE() << "a second install beside the first";
    } catch (const UpdateError& e) {
        EXPECT_EQ(std::string(e.what()), ANOTHER_INSTALL_MESSAGE);
    }
    EXPECT_EQ(versionFolders(), (std::vector<std::string>{"1.1.0", waiting.filename().string()}));
    EXPECT_TRUE(fs::is_empty(temp_));

    // The window closes while the new version starts.
    std::thread closing([&] {
        // Gives restart time to begin waiting. Should the call come first, restart still throws,
        // since an abandoned service refuses later restarts too.
        std::this_thread::sleep_for(300ms);
        first.abandonRestart();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(first.restart(), UpdateError);
    // Must be reached before `closing` is destroyed, as destroying a joinable thread ends the
    // process; the check above is therefore an EXPECT, which does not leave the test.
    closing.join();
    // Under the 10 s readyWait and the program's 30 s sleep, so it was abandonRestart that ended
    // the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    expectUntouched("abandoned");
    EXPECT_THROW(first.restart(), UpdateError);  // nothing left to restart into

    // Now the other copy can.
    EXPECT_EQ(second.downloadAndInstall([](const DownloadEvent&) {}), InstallOutcome::installed);
    // The second service needed no new check: its failed install left the found update held. The
    // two folders are 1.1.0 and its own, the first service's having been removed.
    EXPECT_EQ(versionFolders().size(), 2u);
}

}  // namespace
}  // namespace corvana::update
