// Version texts: the SDK library version from the framework's property list or the library's digest,
// one shared resolution, the version log lines, the build constants.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/log/CapturingSink.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/Logger.hpp"
#include "base/util/Git/GitVersion.hpp"
#include "base/util/Git/GitVersionExtensions.hpp"
#include "sdk/Canon/EdsdkPlatformInfo.hpp"
#include "sdk/Utils/EdsdkVersionResolver.hpp"
#include "sdk/Utils/VersionLogger.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Utils {
namespace {

using namespace std::chrono_literals;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;
using Lumiq::Log::LogLevel;

// Everything of a property list before the first key. Together with the tail below, it lets a case
// spell out just the keys and values that matter to it.
constexpr char kPlistHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n<dict>\n";
constexpr char kPlistTail[] = "</dict>\n</plist>\n";

std::string Plist(const std::string& body) {
    return std::string(kPlistHead) + body + kPlistTail;
}

// The parent folders come first, because a stream does not create them. Binary mode keeps the
// bytes exact, which the digest test relies on, and the temporary stream is closed at the end of
// its statement, so the resolver reads a complete file.
void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A log that tests can read back. The sink is held here as well as by the pipeline, so the events
// stay reachable without asking the pipeline for them.
struct CapturedLog {
    std::shared_ptr<Lumiq::Log::CapturingSink> sink = std::make_shared<Lumiq::Log::CapturingSink>();
    std::shared_ptr<Lumiq::Log::LogPipeline> pipeline;

    CapturedLog() {
        Lumiq::Log::LogPipelineOptions options;
        options.sinks.push_back(sink);
        pipeline = Lumiq::Log::LogPipeline::Create(std::move(options));
    }
    // Trace by default, so that the resolver's success line, which is written at Trace, is
    // captured too. A test that needs silence passes a higher level.
    Lumiq::Log::Logger For(std::string_view category, LogLevel level = LogLevel::Trace) const {
        return Lumiq::Log::Logger(pipeline, std::string(category), level);
    }
    // Turns the captured events into pairs of level and finished text, in the order the sink holds
    // them, so that one comparison checks severity, wording and sequence together.
    std::vector<std::pair<LogLevel, std::string>> Lines() const {
        std::vector<std::pair<LogLevel, std::string>> lines;
        for (const auto& event : sink->Events()) {
            lines.emplace_back(event.Level(),
                               event.RenderMessage(Lumiq::Log::MessageRenderStyle{true, true}));
        }
        return lines;
    }
};

// Gives a test its own empty folder and its own log. googletest builds a new fixture object for
// each test and parameter row, so neither file exists until the test writes it, and line counts
// start from zero.
class EdsdkVersionResolverTest : public testing::Test {
  protected:
    std::filesystem::path LibraryPath() const {
        return folder_.Path() / "Frameworks" / "EDSDK.framework" / "EDSDK";
    }
    // The property list sits in Resources beside the library file. The resolver is given just the
    // library path and has to find this file from it.
    std::filesystem::path PlistPath() const {
        return folder_.Path() / "Frameworks" / "EDSDK.framework" / "Resources" / "Info.plist";
    }

    // Builds a resolver over the fixture's paths. The stopping token belongs to the host and ends
    // the shared work, while the token given to GetVersionAsync belongs to one caller; the tests
    // below depend on the two having different effects.
    std::unique_ptr<EdsdkVersionResolver> Make(
        EDSDKLib::OsPlatform platform = EDSDKLib::OsPlatform::Osx, EdsdkKnownVersionLookup lookup = {},
        const CancellationToken& stopping = CancellationToken::None()) {
        EdsdkVersionResolverOptions options;
        options.libraryPath = LibraryPath();
        options.knownVersions = std::move(lookup);
        return std::make_unique<EdsdkVersionResolver>(
            std::make_shared<Canon::EdsdkPlatformInfo>(platform, EDSDKLib::Architecture::Arm64), stopping,
            log_.For("Lumiqhost.Utils.EdsdkVersionResolver"), std::move(options));
    }

    Lumiq::Testing::TempDirectory folder_;
    CapturedLog log_;
};

// One row of the table below: which of the two files exist, what the property list holds, and the
// version, level and text that must come out.
struct PlistCase {
    const char* name;
    bool library;
    std::optional<std::string> plist;  // none: no Info.plist
    std::string expected;
    LogLevel level;
    std::string message;  // "{plist}" and "{library}" stand for the paths
};

// googletest finds this overload by argument-dependent lookup and prints the row's name in failure
// output instead of a dump of the struct.
void PrintTo(const PlistCase& c, std::ostream* out) {
    *out << c.name;
}

class PropertyListVersions : public EdsdkVersionResolverTest,
                             public testing::WithParamInterface<PlistCase> {};

TEST_P(PropertyListVersions, GiveTheNormalisedVersionOrUnknownWithOneLine) {
    const PlistCase& c = GetParam();
    // The content is arbitrary: on macOS the version comes from the property list, and the library
    // file merely has to exist.
    if (c.library) {
        WriteFile(LibraryPath(), "library bytes");
    }
    if (c.plist.has_value()) {
        WriteFile(PlistPath(), *c.plist);
    }
    EXPECT_EQ(Make()->GetVersionAsync(CancellationToken::None()), c.expected);

    std::string message = c.message;
    // The real paths are known only at run time, as the folder is temporary, so the placeholders
    // are filled in here. At most one occurrence of each is replaced, which is enough for the
    // messages in the table.
    for (auto [token, value] : {std::pair<std::string, std::string>{"{plist}", PlistPath().string()},
                                std::pair<std::string, std::string>{"{library}", LibraryPath().string()}}) {
        if (auto at = message.find(token); at != std::string::npos) {
            message.replace(at, token.size(), value);
        }
    }
    auto lines = log_.Lines();
    // One resolution writes exactly one line, whether it succeeds or not. The check is fatal
    // because lines[0] would be out of range on an empty log.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, c.level);
    EXPECT_EQ(lines[0].second, message);
}

// The one key whose value counts. The MissingKey row offers CFBundleVersion with a good value and
// still expects unknown, so no other key may stand in for it.
const std::string kKey = "<key>CFBundleShortVersionString</key>";

INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyListVersions,
    testing::Values(
        PlistCase{"Trimmed", true, Plist(kKey + "<string> 13.20.21 </string>"), "13.20.21", LogLevel::Trace,
                  "EDSDK version resolved to 13.20.21 (raw  13.20.21 ) via {plist}"},
        PlistCase{"FourParts", true, Plist(kKey + "<string>13.20.21.7</string>"), "13.20.21", LogLevel::Trace,
                  "EDSDK version resolved to 13.20.21 (raw 13.20.21.7) via {plist}"},
        PlistCase{"OnePart", true, Plist(kKey + "<string>13</string>"), "13", LogLevel::Trace,
                  "EDSDK version resolved to 13 (raw 13) via {plist}"},
        PlistCase{"MissingKey", true, Plist("<key>CFBundleVersion</key><string>13.20.21</string>"), "unknown",
                  LogLevel::Warning, "CFBundleShortVersionString not found in {plist}"},
        PlistCase{"IntegerValue", true, Plist(kKey + "<integer>13</integer>"), "unknown", LogLevel::Warning,
                  "CFBundleShortVersionString not found in {plist}"},
        PlistCase{"FirstKeyInDocumentOrder", true,
                  Plist("<key>Nested</key><dict>" + kKey + "<string>1.2.3.4</string></dict>" + kKey +
                        "<string>9</string>"),
                  "1.2.3", LogLevel::Trace, "EDSDK version resolved to 1.2.3 (raw 1.2.3.4) via {plist}"},
        PlistCase{"ByteOrderMark", true, "\xEF\xBB\xBF" + Plist(kKey + "<string>13.18.40</string>"),
                  "13.18.40", LogLevel::Trace,
                  "EDSDK version resolved to 13.18.40 (raw 13.18.40) via {plist}"},
        PlistCase{"ExternalEntityRefused", true,
                  "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY v SYSTEM \"file:///etc/hostname\">]>\n"
                  "<plist version=\"1.0\"><dict>" +
                      kKey + "<string>&v;</string></dict></plist>",
                  "unknown", LogLevel::Warning, "Failed to resolve EDSDK version"},
        PlistCase{"NoPropertyList", true, std::nullopt, "unknown", LogLevel::Warning,
                  "EDSDK framework Info.plist not found at {plist}"},
        PlistCase{"NoLibrary", false, Plist(kKey + "<string>13.20.21</string>"), "unknown", LogLevel::Warning,
                  "EDSDK library file not found at {library}, version will be reported as unknown"}),
    [](const auto& info) { return std::string(info.param.name); });

// The digest expected for a file that holds just the three bytes abc. It is written as 64
// lowercase hexadecimal digits, the form in which the lookup receives it.
constexpr char kAbcDigest[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST_F(EdsdkVersionResolverTest, OtherPlatformsMatchTheLibraryDigest) {
    WriteFile(LibraryPath(), "abc");
    // Keeps what the resolver asked for, so the test can prove that the lookup ran once and got
    // the digest of the file's bytes.
    std::vector<std::string> asked;
    auto lookup = [&](std::string_view digest) -> std::optional<std::string> {
        asked.emplace_back(digest);
        return digest == kAbcDigest ? std::optional<std::string>("13.20.10") : std::nullopt;
    };
    EXPECT_EQ(Make(EDSDKLib::OsPlatform::Linux, lookup)->GetVersionAsync(CancellationToken::None()),
              "13.20.10");
    EXPECT_EQ(asked, std::vector<std::string>{kAbcDigest});
    // The fixture's log gathers the lines of every resolver made in this test, so the newest one
    // is at the back.
    EXPECT_EQ(log_.Lines().back().second, "EDSDK version resolved to 13.20.10 via hash match");

    // One changed byte gives a digest the lookup does not know. A new resolver is needed to see
    // it, since a resolver keeps its first answer, as the next test shows.
    WriteFile(LibraryPath(), "abd");
    EXPECT_EQ(Make(EDSDKLib::OsPlatform::Linux, lookup)->GetVersionAsync(CancellationToken::None()),
              "unknown");
    EXPECT_EQ(
        log_.Lines().back(),
        (std::pair<LogLevel, std::string>{
            LogLevel::Warning,
            "EDSDK library hash a52d159f262b2c6ddb724a61840befc36eb30c88877a4030b65cbe86298449c9 did not "
            "match any known version"}));
    // Here the lookup is an empty function. That must count as no match and give unknown, not
    // throw for calling an empty std::function.
    EXPECT_EQ(Make(EDSDKLib::OsPlatform::Linux)->GetVersionAsync(CancellationToken::None()), "unknown");
}

// Two callers share one resolution that the lookup holds open. One of them cancels, which must end
// just its own wait; the other, and a later third call, still get the version from the single
// lookup.
TEST_F(EdsdkVersionResolverTest, OneResolutionIsSharedAndACancellingCallerLeavesItRunning) {
    WriteFile(LibraryPath(), "abc");
    // The mutex guards entered and released. The call counter is atomic instead, because it is
    // read at the end without the lock.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::atomic<int> calls{0};
    auto resolver = Make(EDSDKLib::OsPlatform::Linux, [&](std::string_view) -> std::optional<std::string> {
        ++calls;
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        // Waiting gives up the mutex, so the test can set released meanwhile. The five seconds
        // keep a failing test from hanging for good.
        changed.wait_for(lock, 5s, [&] { return released; });
        return "13.20.21";
    });

    CancellationTokenSource canceller;
    // Either of these two threads may be the one that starts the resolution. The result must not
    // depend on it: a caller that started the work and then cancels may not take the work down
    // with it.
    auto cancelling =
        std::async(std::launch::async, [&] { return resolver->GetVersionAsync(canceller.Token()); });
    auto waiting =
        std::async(std::launch::async, [&] { return resolver->GetVersionAsync(CancellationToken::None()); });
    {
        std::unique_lock lock(mutex);
        // Cancelling before the lookup has begun would not show that running work survives, so the
        // test first waits until the lookup is inside its gate.
        ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return entered; }));
    }
    canceller.Cancel();
    ASSERT_EQ(cancelling.wait_for(5s), std::future_status::ready);
    EXPECT_THROW(cancelling.get(), OperationCanceledException);
    // A timeout is the expected outcome: after the cancellation the other caller is still waiting
    // and has been given neither an exception nor a value.
    EXPECT_EQ(waiting.wait_for(20ms), std::future_status::timeout);
    {
        // Setting the flag under the mutex prevents a lost wake-up between the lookup's test of
        // the flag and its going to sleep.
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), "13.20.21");
    // Asked after the end, the resolver answers from the kept result, and the count of 1 below
    // covers all three calls.
    EXPECT_EQ(resolver->GetVersionAsync(CancellationToken::None()), "13.20.21");
    EXPECT_EQ(calls.load(), 1);
}

// The host's token is cancelled before the resolver is even built. Unlike a caller's own
// cancellation this does not throw: the answer is unknown, and the line is written at Debug, as
// stopping is no fault worth a warning.
TEST_F(EdsdkVersionResolverTest, AStoppingHostEndsTheResolutionWithUnknown) {
    WriteFile(LibraryPath(), "abc");
    CancellationTokenSource stopping;
    stopping.Cancel();
    EXPECT_EQ(
        Make(EDSDKLib::OsPlatform::Linux, {}, stopping.Token())->GetVersionAsync(CancellationToken::None()),
        "unknown");
    EXPECT_EQ(log_.Lines(), (std::vector<std::pair<LogLevel, std::string>>{
                                {LogLevel::Debug, "EDSDK version resolution was cancelled"}}));
}

TEST(EdsdkVersionResolverPaths, TheLibraryLiesInTheFrameworksFolderBesideTheExecutablesFolder) {
    std::string path = EdsdkVersionResolver::DefaultLibraryPath().string();
    // On Linux this link points at the running executable. The comparison is on plain text, so the
    // path has to keep its ".." step and must not be normalised.
    std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(path, folder + "/../Frameworks/EDSDK.framework/EDSDK");
}

// Fixed values that agree with each other: the commit is the first seven digits of the sha, and
// the version joins branch and commit. The empty tag covers the case of a build without one.
class FixedGitVersion final : public Git::IGitVersion {
  public:
    std::string_view Commit() const noexcept override { return "e1fea23"; }
    std::string_view Branch() const noexcept override { return "main"; }
    std::string_view TagVersion() const noexcept override { return ""; }
    std::string_view Sha() const noexcept override { return "e1fea23da37e2f87cd8e22f71af9ddd3ad6db64b"; }
    std::string_view Date() const noexcept override { return "2026-12-21T16:38:06+00:00"; }
    std::string_view Version() const noexcept override { return "0.1.0+main.e1fea23"; }
};

class FixedResolver final : public IEdsdkVersionResolver {
  public:
    std::string GetVersionAsync(const CancellationToken& token) override {
        // Throwing here for a cancelled token lets the logger test see what has already been
        // written when the version cannot be had.
        token.ThrowIfCancellationRequested();
        return "13.20.21";
    }
};

// A single event of seven lines without a closing line break. The comparison is exact, including
// the two spaces that an empty tag leaves after its colon.
const char kBuildInformation[] =
    "Lumiqhost version information:\n"
    "  Commit: e1fea23\n"
    "  Branch: main\n"
    "  TagVersion:  \n"
    "  Sha: e1fea23da37e2f87cd8e22f71af9ddd3ad6db64b\n"
    "  Date: 2026-12-21T16:38:06+00:00\n"
    "  Version: 0.1.0+main.e1fea23";

TEST(VersionLogger, WritesTheBuildInformationThenTheSdkVersion) {
    CapturedLog log;
    VersionLogger logger(std::make_shared<FixedGitVersion>(), std::make_shared<FixedResolver>(),
                         log.For(VersionLogger::kCategory));
    logger.LogVersionInformationAsync(CancellationToken::None());
    EXPECT_EQ(log.Lines(), (std::vector<std::pair<LogLevel, std::string>>{
                               {LogLevel::Information, kBuildInformation},
                               {LogLevel::Information, "EDSDK library version: 13.20.21"}}));
    EXPECT_EQ(log.sink->Events()[0].SourceContext(), "Lumiqhost.Utils.VersionLogger");
}

// A logger at Warning gets nothing, as both texts are at Information. With a cancelled token the
// build information is still written, since it comes before the SDK version is asked for, and then
// the cancellation reaches the caller.
TEST(VersionLogger, WritesNothingAtLevelWarningAndStopsAtACancellation) {
    CapturedLog quiet;
    VersionLogger atWarning(std::make_shared<FixedGitVersion>(), std::make_shared<FixedResolver>(),
                            quiet.For(VersionLogger::kCategory, LogLevel::Warning));
    atWarning.LogVersionInformationAsync(CancellationToken::None());
    EXPECT_EQ(quiet.sink->Count(), 0u);

    CapturedLog log;
    VersionLogger logger(std::make_shared<FixedGitVersion>(), std::make_shared<FixedResolver>(),
                         log.For(VersionLogger::kCategory));
    CancellationTokenSource cancelled;
    cancelled.Cancel();
    EXPECT_THROW(logger.LogVersionInformationAsync(cancelled.Token()), OperationCanceledException);
    EXPECT_EQ(log.Lines(),
              (std::vector<std::pair<LogLevel, std::string>>{{LogLevel::Information, kBuildInformation}}));
}

// The constants differ from build to build, so the test checks how they relate, not what they are.
// A build without Git data reports unknown for both sha and commit.
TEST(GitVersion, ConstantsAgreeWithEachOther) {
    Git::GitVersion version;
    if (version.Sha() == "unknown") {
        EXPECT_EQ(version.Commit(), "unknown");
    } else {
        ASSERT_EQ(version.Sha().size(), 40u);
        EXPECT_EQ(version.Sha().find_first_not_of("0123456789abcdef"), std::string_view::npos);
        EXPECT_EQ(version.Commit(), version.Sha().substr(0, 7));
        EXPECT_NE(version.Date(), "unknown");
    }
    // Holds in both cases above: with no Git data the text simply ends in ".unknown".
    EXPECT_EQ(version.Version(),
              "0.1.0+" + std::string(version.Branch()) + "." + std::string(version.Commit()));
}

}  // namespace
}  // namespace Lumiqhost::Utils
