// The property discovery over its file store: the file read at start, the ids kept per model, the persist
// signals, failing and hanging saves, and the final save at disposal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Completion.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/util/ThreadTimer.hpp"
#include "base/util/TimerFactory.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/engine/Features/Identity/BaselineProperties.hpp"
#include "diagnostics/engine/Features/Identity/DiagnosticsPropertyDiscoveryService.hpp"
#include "diagnostics/engine/Features/Identity/FileDiscoveredPropertiesStore.hpp"
#include "edsdk/EDSDK.h"
#include "testing/CapturedLog.hpp"
#include "testing/FakeMonotonicClock.hpp"
#include "testing/Gate.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Diagnostics::Features::Identity {
namespace {

using namespace std::chrono_literals;
using Canon::Values::Event::CanonEventArgs;
using Lumiq::Log::LogLevel;
using Lumiq::Testing::CapturedLine;
using Lumiq::Testing::CapturedLog;

// Drives the discovery service through announced property events and checks what it knows, saves
// and logs. The saves go either to the real file store in a temporary folder or to a fake that can
// hold, fail or hang. New ids wake a background loop that saves, so the tests wait for counted
// saves or log lines instead of sleeping. Disposal runs one last save and is the point after which
// file contents can be compared. Time limits are tested with timers over a fake clock.
std::shared_ptr<Canon::State::CameraListItem> CameraOfModel(std::optional<std::string> model) {
    auto camera = std::make_shared<Canon::State::CameraListItem>(
        0, 1700000000000, reinterpret_cast<EDSDKLib::EdsRef>(0x10), nullptr);
    camera->SetCameraDescription(std::move(model));
    return camera;
}

// Keeps the order of the specs, so the comparisons also check the order in which ids became known.
std::vector<std::uint32_t> Ids(const std::vector<PropertySpec>& specs) {
    std::vector<std::uint32_t> ids;
    ids.reserve(specs.size());
    for (const PropertySpec& spec : specs) {
        ids.push_back(spec.PropertyId);
    }
    return ids;
}

// Files are compared as codec text, which covers key order and id order in one go.
std::string Json(const DiscoveredPropertiesFile& file) {
    return Contracts::Json::DiagnosticsJsonContext::Default().Serialize(file);
}

// A store in memory: Load gives what the test put there; each save is counted when it starts and kept
// when it ends. The first save may be held until the test lets it go or fail; every save may hang until
// its token ends; saves may go on to another store.
class FakeDiscoveredPropertiesStore final : public IDiscoveredPropertiesStore {
  public:
    // These settings are read without the lock and partly from the service's own thread, so a test
    // sets them before it builds the discovery.
    std::optional<DiscoveredPropertiesFile> loaded;
    bool holdFirstSave = false;
    bool failFirstSave = false;
    bool hang = false;
    std::shared_ptr<IDiscoveredPropertiesStore> forwardTo;

    const std::string& Path() const override { return path_; }
    std::optional<DiscoveredPropertiesFile> Load() override { return loaded; }

    void SaveAsync(const DiscoveredPropertiesFile& file,
                   const Lumiq::Coord::CancellationToken& token) override {
        std::size_t number = 0;
        {
            std::lock_guard lock(mutex_);
            // The number is taken under the lock, so exactly one save is the first, even if two
            // were to start together.
            number = ++started_;
        }
        // Announced before the wait below, so WaitStarted returns while the save is still being
        // held.
        changed_.notify_all();
        if ((holdFirstSave && number == 1) || hang) {
            // Bounded, so a broken service cannot hold the test for ever.
            const auto bound = Lumiq::Coord::CancellationTokenSource::CreateBounded(60s, {token});
            (hang ? never_ : release_).Wait(bound.Token());
        }
        // Thrown before the file is kept, so a failed save counts as started but not as saved.
        if (failFirstSave && number == 1) {
            throw std::runtime_error("the store broke");
        }
        // Forwards outside the lock and before the file is kept. A save seen through WaitSaved has
        // therefore already reached the other store, and one that throws there is not counted.
        if (forwardTo) {
            forwardTo->SaveAsync(file, token);
        }
        {
            std::lock_guard lock(mutex_);
            saved_.push_back(file);
        }
        changed_.notify_all();
    }

    // Once released the gate stays open, and later saves do not wait on it at all.
    void ReleaseFirstSave() { release_.TrySetResult(); }
    bool WaitStarted(std::size_t count) {
        // At least, not exactly: a further save may start before the waiting test gets to look.
        return WaitFor([&] { return started_ >= count; });
    }
    bool WaitSaved(std::size_t count) {
        return WaitFor([&] { return saved_.size() >= count; });
    }
    std::vector<DiscoveredPropertiesFile> Saved() {
        std::lock_guard lock(mutex_);
        return saved_;
    }

  private:
    // The condition runs with mutex_ held, so it may read the guarded fields directly. The result
    // is false when the time is up, which lets the caller's assertion fail instead of blocking.
    bool WaitFor(const std::function<bool()>& condition) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, Lumiq::Testing::kWaitBound, condition);
    }

    const std::string path_ = "/nowhere/lumiq.discovered-properties.json";
    Lumiq::Coord::Completion<void> release_;
    // Left uncompleted on purpose; a hanging save can leave its wait only through its token or the
    // bound.
    Lumiq::Coord::Completion<void> never_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t started_ = 0;                      // guarded by mutex_
    std::vector<DiscoveredPropertiesFile> saved_;  // guarded by mutex_
};

class PropertyDiscoveryTest : public ::testing::Test {
  protected:
    // Has the real timers and the captured log. The loading of the store's file happens during
    // construction.
    std::unique_ptr<DiagnosticsPropertyDiscoveryService> Discovery(
        std::shared_ptr<IDiscoveredPropertiesStore> store) {
        return std::make_unique<DiagnosticsPropertyDiscoveryService>(
            std::move(store), std::make_shared<Utils::TimerFactory>(), log_.Factory());
    }
    static void Announce(DiagnosticsPropertyDiscoveryService& discovery, std::uint32_t id,
                         const std::shared_ptr<Canon::State::CameraListItem>& camera) {
        discovery.OnEvent(CanonEventArgs::ForProperty(kEdsPropertyEvent_PropertyChanged, id, 0), camera);
    }
    // Filters by level and keeps the order, for tests where lines of other levels do not matter.
    std::vector<CapturedLine> LinesAt(LogLevel level) const {
        std::vector<CapturedLine> lines;
        for (const CapturedLine& line : log_.Lines()) {
            if (line.level == level) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // Polls, because the lines are written by the persist loop on its own thread. More lines than
    // asked for also satisfy it.
    bool WaitForLines(LogLevel level, std::size_t count) const {
        return Lumiq::Testing::WaitUntil([&] { return LinesAt(level).size() >= count; });
    }

    CapturedLog log_;
    // Held by the fixture as well as by the service, so the saves can be examined after disposal.
    std::shared_ptr<FakeDiscoveredPropertiesStore> store_ = std::make_shared<FakeDiscoveredPropertiesStore>();
};

// --- The file read at start and written at the end -------------------------------------------------------

struct FileCase {
    const char* name;
    std::optional<std::string> content;    // none: no file
    // In the order of the file, which need not be ascending.
    std::vector<std::uint32_t> idsOfX;     // what the discovery then knows for model X
    // Set only where the file is thrown away; a file that is missing or usable is taken without a
    // log line.
    std::optional<CapturedLine> loadLine;  // "{Path}" stands for the file's path
    std::string fileAfterDisposal;
};

class DiscoveredPropertiesFileTest : public PropertyDiscoveryTest,
                                     public ::testing::WithParamInterface<FileCase> {};

// Follows one file through a whole life: planted, read while the discovery is built, then written
// again by the disposal, with no event in between.
TEST_P(DiscoveredPropertiesFileTest, IsReadAtStartAndRewrittenAtTheEnd) {
    const FileCase& c = GetParam();
    const Lumiq::Testing::TempDirectory folder;
    const auto path = folder.Path() / FileDiscoveredPropertiesStore::kFileName;
    if (c.content) {
        std::ofstream(path, std::ios::binary) << *c.content;
    }
    auto discovery = Discovery(std::make_shared<FileDiscoveredPropertiesStore>(path, log_.Factory()));

    // With an empty baseline set nothing is filtered out, so this is everything known for model X.
    EXPECT_EQ(Ids(discovery->GetDynamicSpecs({}, "X")), c.idsOfX);
    std::vector<CapturedLine> expectedLines;
    if (c.loadLine) {
        CapturedLine line = *c.loadLine;
        // The 6 is the length of "{Path}", the placeholder that stands in the table because the
        // temporary path is not known there.
        line.message.replace(line.message.find("{Path}"), 6, path.string());
        expectedLines.push_back(line);
        EXPECT_FALSE(std::filesystem::exists(path)) << "a file that is not used is deleted at once";
    }
    // Compares the entire log, so an unexpected line of whatever level fails the case.
    EXPECT_EQ(log_.Lines(), expectedLines);

    // The final save is made even though no id was announced; that is how the case without a file
    // ends up with an empty one.
    discovery->DisposeAsync();
    EXPECT_EQ(Lumiq::Testing::ReadText(path), c.fileAfterDisposal);
    // The file must be alone in its folder: a save may not leave a working copy behind.
    EXPECT_EQ(Lumiq::Testing::FileNames(folder.Path()),
              std::set<std::string>{FileDiscoveredPropertiesStore::kFileName});
}

constexpr const char* kEmptyFile = R"({"version":2,"perCamera":{}})";
constexpr const char* kDiscarding =
    "Discarding discovered-properties file at {Path}: version 1 is not the current version 2.";
constexpr const char* kFailedToLoad =
    "Failed to load discovered-properties file at {Path}; deleting and starting from empty.";

// A wrong version is dropped whole with an information line, while unreadable content gets a
// warning. 4294967296 is one more than 32 bits can hold and spoils the entire file, not just that
// id. Zero and 65535 are merely skipped, and a model left without ids vanishes from the rewritten
// file. Ids 1030 and 7 stay in that order in memory but are written ascending.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, DiscoveredPropertiesFileTest,
    ::testing::Values(
        FileCase{"NoFile", std::nullopt, {}, std::nullopt, kEmptyFile},
        FileCase{"VersionOne",
                 R"({"version":1,"perCamera":{"X":[7]}})",
                 {},
                 CapturedLine{LogLevel::Information, kDiscarding, false},
                 kEmptyFile},
        FileCase{
            "LiteralNull",
            "null",
            {},
            CapturedLine{LogLevel::Information,
                         "Discarding discovered-properties file at {Path}: version null is not the current "
                         "version 2.",
                         false},
            kEmptyFile},
        FileCase{"NotJson",
                 "perCamera: X=7",
                 {},
                 CapturedLine{LogLevel::Warning, kFailedToLoad, true},
                 kEmptyFile},
        FileCase{"IdBeyond32Bits",
                 R"({"version":2,"perCamera":{"X":[4294967296]}})",
                 {},
                 CapturedLine{LogLevel::Warning, kFailedToLoad, true},
                 kEmptyFile},
        FileCase{"ModelWithOnlyZeroAndUnknown",
                 R"({"version":2,"perCamera":{"X":[0,65535],"Y":[5]}})",
                 {},
                 std::nullopt,
                 R"({"version":2,"perCamera":{"Y":[5]}})"},
        FileCase{"IdsRewrittenAscending",
                 R"({"version":2,"perCamera":{"X":[1030,7]}})",
                 {1030, 7},
                 std::nullopt,
                 R"({"version":2,"perCamera":{"X":[7,1030]}})"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Files the store must not take ------------------------------------------------------------------------

// Something other than a usable file planted at the store's path.
struct PlantedFile {
    const char* name;
    // A plain function pointer, so the cases can be lambdas without captures.
    void (*plant)(const std::filesystem::path& path);
};

class UnusableDiscoveredPropertiesFileTest : public PropertyDiscoveryTest,
                                             public ::testing::WithParamInterface<PlantedFile> {};

TEST_P(UnusableDiscoveredPropertiesFileTest, IsSetAsideAtOnceAndTheDiscoveryStartsEmpty) {
    const Lumiq::Testing::TempDirectory folder;
    const auto path = folder.Path() / FileDiscoveredPropertiesStore::kFileName;
    GetParam().plant(path);

    // Built on another thread, because opening a FIFO for reading can block until somebody opens
    // it for writing; on the test's own thread that would hang the run.
    auto loading = std::async(std::launch::async, [&] {
        return Discovery(std::make_shared<FileDiscoveredPropertiesStore>(path, log_.Factory()));
    });
    if (loading.wait_for(Lumiq::Testing::kWaitBound) != std::future_status::ready) {
        ADD_FAILURE() << "the load is blocked in open; a writer end lets it go on";
        // Opening a write end lets a blocked reader go on. O_NONBLOCK keeps this open from
        // blocking in turn when there is no reader, and closing the end gives the reader an end of
        // file.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        ::close(writer);
    }
    // Waits without a bound, which is why a stuck load has to be freed above.
    auto discovery = loading.get();

    EXPECT_TRUE(Ids(discovery->GetDynamicSpecs({}, "X")).empty());
    std::string failed = kFailedToLoad;
    failed.replace(failed.find("{Path}"), 6, path.string());
    EXPECT_EQ(LinesAt(LogLevel::Warning), (std::vector<CapturedLine>{{LogLevel::Warning, failed, true}}));
    // Looks at the entry itself and does not follow links, so a link left behind would count as
    // still there.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    discovery->DisposeAsync();
    // The path is free again, so the disposal can put an ordinary file where the planted one
    // stood.
    EXPECT_EQ(Lumiq::Testing::ReadText(path), kEmptyFile);
}

INSTANTIATE_TEST_SUITE_P(Planted, UnusableDiscoveredPropertiesFileTest,
                         ::testing::Values(PlantedFile{"Fifo",
                                                       [](const std::filesystem::path& path) {
                                                           // Inside the lambda this assertion ends just the
                                                           // lambda; the test goes on but is marked as failed.
                                                           ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                                       }},
                                           PlantedFile{"ValidButOverTheCap",
                                                       [](const std::filesystem::path& path) {
                                                           // Well-formed JSON: only its size makes it
                                                           // unusable.
                                                           std::ofstream out(path, std::ios::binary);
                                                           // This text plus kMaxFileBytes spaces is over the
                                                           // cap by the length of the text, and trailing blanks
                                                           // are still valid JSON. A store that ignored the cap
                                                           // would load id 7 for X and fail the test.
                                                           out << R"({"version":2,"perCamera":{"X":[7]}})";
                                                           out << std::string(
                                                               FileDiscoveredPropertiesStore::kMaxFileBytes,
                                                               ' ');
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder that cannot be used (another user's, a link) leaves a store that keeps nothing and says why.
TEST_F(PropertyDiscoveryTest, UnavailableStoreWarnsWithItsReasonAndTouchesNoFile) {
    const Lumiq::Testing::TempDirectory folder;
    const auto path = folder.Path() / FileDiscoveredPropertiesStore::kFileName;
    const std::string reason = "The temporary folder /tmp/lumiq-1 is not a private folder of this user";
    auto discovery = Discovery(std::make_shared<FileDiscoveredPropertiesStore>(path, log_.Factory(), reason));
    // Two announcements may end in one loop save or in two, depending on timing, so the expected
    // warnings must not depend on the number of saves.
    Announce(*discovery, 0x1234, nullptr);
    Announce(*discovery, 0x1235, nullptr);
    discovery->DisposeAsync();  // the final save comes after one or two of the loop

    // Once as the discovery starts, once for its saves.
    const CapturedLine warning{LogLevel::Warning, "Discovered properties are not kept: " + reason, false};
    EXPECT_EQ(LinesAt(LogLevel::Warning), (std::vector<CapturedLine>{warning, warning}));
    // Not even the final save may create something in a folder that was declared unusable.
    EXPECT_TRUE(Lumiq::Testing::FileNames(folder.Path()).empty());
}

// --- Ids and signals -------------------------------------------------------------------------------------

TEST_F(PropertyDiscoveryTest, EachNewIdSignalsOnceAndZeroUnknownAndRepeatsNever) {
    // Holding the first save keeps the loop busy, so signals raised meanwhile stay countable and
    // are not consumed at once.
    store_->holdFirstSave = true;
    auto discovery = Discovery(store_);
    const auto m1 = CameraOfModel("M1");
    Announce(*discovery, 0x401, m1);
    ASSERT_TRUE(store_->WaitStarted(1));  // the loop took the signal and holds in the first save
    // The signal that started this save has been taken, which gives the counts below a known zero.
    EXPECT_EQ(discovery->PendingPersistSignals(), 0u);

    Announce(*discovery, 0x401, m1);
    Announce(*discovery, 0x0, m1);
    Announce(*discovery, kEdsPropID_Unknown, m1);
    EXPECT_EQ(discovery->PendingPersistSignals(), 0u);
    // Novelty is judged per model, so an id known for M1 is new for another camera.
    Announce(*discovery, 0x401, CameraOfModel("M2"));  // new for M2
    EXPECT_EQ(discovery->PendingPersistSignals(), 1u);
    // A new id that adds no second signal is not lost: the save still to come writes all ids known
    // at that time.
    Announce(*discovery, 0x1000433, m1);
    EXPECT_EQ(discovery->PendingPersistSignals(), 1u);  // at most one waits

    store_->ReleaseFirstSave();
    // The second save belongs to the one waiting signal. It must contain both ids announced during
    // the first, 0x401 for M2 and 0x1000433 for M1, written in decimal as 1025 and 16778291.
    ASSERT_TRUE(store_->WaitSaved(2));
    EXPECT_EQ(Json(store_->Saved()[1]), R"({"version":2,"perCamera":{"M1":[1025,16778291],"M2":[1025]}})");
    EXPECT_EQ(Ids(discovery->GetDynamicSpecs({}, "M1")), (std::vector<std::uint32_t>{0x401, 0x1000433}));
}

TEST_F(PropertyDiscoveryTest, NoCameraAndBlankModelsAreKeptUnderUnknown) {
    auto discovery = Discovery(store_);
    Announce(*discovery, 0x500, nullptr);
    Announce(*discovery, 0x501, CameraOfModel(std::nullopt));
    // Includes U+3000, the ideographic space, so a test for blanks that knows ASCII alone would
    // file this under a model of its own.
    Announce(*discovery, 0x502, CameraOfModel(" \t\u3000"));
    const std::vector<std::uint32_t> all{0x500, 0x501, 0x502};
    EXPECT_EQ(Ids(discovery->GetDynamicSpecs({}, std::nullopt)), all);
    EXPECT_EQ(Ids(discovery->GetDynamicSpecs({}, "")), all);
    EXPECT_EQ(Ids(discovery->GetDynamicSpecs({}, "  ")), all);
    // A name with a leading blank is not blank: it is neither trimmed nor sent to the unknown key,
    // so nothing is found for it.
    EXPECT_TRUE(discovery->GetDynamicSpecs({}, " M1").empty());

    discovery->DisposeAsync();
    // Takes the last save, since the loop may have saved parts of the three ids before the
    // disposal.
    EXPECT_EQ(Json(store_->Saved().back()), R"({"version":2,"perCamera":{"_unknown":[1280,1281,1282]}})");
}

TEST_F(PropertyDiscoveryTest, DynamicSpecsLeaveBaselineIdsOutAndNameTheRestByTheirHexId) {
    auto discovery = Discovery(store_);
    const auto m1 = CameraOfModel("M1");
    Announce(*discovery, 0x402, m1);  // ISOSpeed, a baseline property
    Announce(*discovery, 0x1000433, m1);
    Announce(*discovery, 0x401, CameraOfModel("m1"));  // another model: keys match exactly

    // The baseline filter applies to the answer alone. 0x402 is left out here, yet it appears in
    // the saved file below as 1026.
    EXPECT_EQ(discovery->GetDynamicSpecs(BaselinePropertySpecs::BaselinePropertyIds(), "M1"),
              (std::vector<PropertySpec>{{"dynamic", "prop_0x01000433", 0x1000433}}));
    discovery->DisposeAsync();
    EXPECT_EQ(Json(store_->Saved().back()),
              R"({"version":2,"perCamera":{"M1":[1026,16778291],"m1":[1025]}})");
}

// --- Failing and hanging saves ---------------------------------------------------------------------------

TEST_F(PropertyDiscoveryTest, UnwritableFolderWarnsOnEverySaveWhileTheIdsStayKnown) {
    // Permission bits do not stop root, so the saves would succeed and the warnings would not
    // come.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into a read-only folder";
    }
    const Lumiq::Testing::TempDirectory folder;
    const auto locked = folder.Path() / "locked";
    std::filesystem::create_directory(locked);
    // Mode 0500 lets the owner list and enter the folder but not create a file in it.
    ASSERT_EQ(::chmod(locked.c_str(), 0500), 0);
    // Gives the permissions back on each way out, including a failed assertion. It is declared
    // after the temporary folder, so it runs before that folder is cleaned up.
    struct Unlock {
        std::filesystem::path path;
        ~Unlock() { ::chmod(path.c_str(), 0700); }
    } unlock{locked};
    const auto path = locked / FileDiscoveredPropertiesStore::kFileName;
    auto discovery = Discovery(std::make_shared<FileDiscoveredPropertiesStore>(path, log_.Factory()));
    const auto m1 = CameraOfModel("M1");

    Announce(*discovery, 0x500, m1);
    // Waiting for the first warning keeps the two saves apart; announced together, the ids could
    // share one save and one warning.
    ASSERT_TRUE(WaitForLines(LogLevel::Warning, 1));
    Announce(*discovery, 0x501, m1);
    ASSERT_TRUE(WaitForLines(LogLevel::Warning, 2));
    // A failed save does not take back what is known, nor does it end the loop: the second id was
    // still picked up.
    EXPECT_EQ(Ids(discovery->GetDynamicSpecs({}, "M1")), (std::vector<std::uint32_t>{0x500, 0x501}));
    discovery->DisposeAsync();

    const CapturedLine warning{LogLevel::Warning,
                               "Failed to persist discovered properties to " + path.string() + ".", true};
    // Two warnings from the loop's saves and one from the final save at disposal.
    EXPECT_EQ(LinesAt(LogLevel::Warning), (std::vector<CapturedLine>{warning, warning, warning}));
    EXPECT_TRUE(Lumiq::Testing::FileNames(locked).empty());
}

TEST_F(PropertyDiscoveryTest, UnusableFileThatCannotBeDeletedIsReportedTwiceAndLeftInPlace) {
    // A folder that is not empty stands where the file should be: it cannot be read nor removed.
    const Lumiq::Testing::TempDirectory folder;
    const auto path = folder.Path() / FileDiscoveredPropertiesStore::kFileName;
    std::filesystem::create_directory(path);
    // The entry makes the folder non-empty, so removing the path fails and does not simply delete
    // it.
    std::ofstream(path / "kept", std::ios::binary) << "x";
    FileDiscoveredPropertiesStore store(path, log_.Factory());

    // Both failures are reported in the log and neither escapes as an exception; the caller just
    // gets no file.
    EXPECT_EQ(store.Load(), std::nullopt);
    EXPECT_EQ(log_.Lines(),
              (std::vector<CapturedLine>{
                  {LogLevel::Warning,
                   "Failed to load discovered-properties file at " + path.string() +
                       "; deleting and starting from empty.",
                   true},
                  {LogLevel::Warning, "Failed to delete file at " + path.string() + ".", true}}));
    // Deletion must not turn recursive: what is inside the folder survives.
    EXPECT_EQ(Lumiq::Testing::FileNames(path), std::set<std::string>{"kept"});
}

TEST_F(PropertyDiscoveryTest, CancelledSaveThrowsAndLeavesTheFileAsItWas) {
    const Lumiq::Testing::TempDirectory folder;
    const auto path = folder.Path() / FileDiscoveredPropertiesStore::kFileName;
    std::ofstream(path, std::ios::binary) << kEmptyFile;
    FileDiscoveredPropertiesStore store(path, log_.Factory());
    Contracts::Json::OrderedMap<std::optional<std::vector<std::uint32_t>>> perCamera;
    perCamera.Set("X", std::vector<std::uint32_t>{7});
    Lumiq::Coord::CancellationTokenSource cancelled;
    // Cancelled before the save begins, so no part of the new content may reach the path.
    cancelled.Cancel();

    // The caller has to hear of the cancellation, unlike a failed write, which the store reports
    // as a warning.
    EXPECT_THROW(store.SaveAsync(DiscoveredPropertiesFile(2, std::move(perCamera)), cancelled.Token()),
                 Lumiq::Coord::OperationCanceledException);
    EXPECT_EQ(Lumiq::Testing::ReadText(path), kEmptyFile);
    // No half-written copy may remain beside the file either.
    EXPECT_EQ(Lumiq::Testing::FileNames(folder.Path()),
              std::set<std::string>{FileDiscoveredPropertiesStore::kFileName});
    EXPECT_TRUE(log_.Lines().empty());
}

// Timers over a fake clock; the test moves the clock and waits until each live timer has looked at it.
class FakeClockTimerFactory final : public Utils::ITimerFactory {
  public:
    // The factory keeps a share of each timer, so its checks can still be counted whatever the
    // service does with its own handle. The timers point at clock_, so the factory has to outlive
    // them.
    std::unique_ptr<Utils::ITimer> CreatePending(std::function<void()> callback) override {
        auto timer = std::make_shared<Utils::ThreadTimer>(std::move(callback), &clock_);
        {
            std::lock_guard lock(mutex_);
            timers_.push_back(timer);
        }
        return std::make_unique<SharedTimer>(std::move(timer));
    }

    std::size_t Count() {
        std::lock_guard lock(mutex_);
        return timers_.size();
    }

    // Moves the clock; true once every timer made so far has looked at its schedule twice since.
    bool AdvanceAndSettle(std::chrono::nanoseconds delta) {
        std::vector<std::pair<std::shared_ptr<Utils::ThreadTimer>, std::uint64_t>> seen;
        {
            std::lock_guard lock(mutex_);
            for (const auto& timer : timers_) {
                // Counts are taken before the clock moves; taken afterwards, they could already
                // include the checks being waited for.
                seen.emplace_back(timer, timer->ScheduleChecks());
            }
        }
        clock_.Advance(delta);
        return Lumiq::Testing::WaitUntil([&] {
            for (const auto& [timer, checks] : seen) {
                // Two checks, because the first may have read the clock just before it moved. With
                // 5 checks noted, the wait lasts until 7, and the last of those surely saw the new
                // time.
                if (timer->ScheduleChecks() < checks + 2) {
                    return false;
                }
            }
            return true;
        });
    }

    // Does not wait for the timers, for a step that makes one fire: a timer that is then disposed
    // might not check its schedule again.
    void Advance(std::chrono::nanoseconds delta) { clock_.Advance(delta); }

  private:
    // Gives the service the single ownership that ITimer's creation promises while the real timer
    // is shared. Dispose reaches the shared timer; dropping this handle merely gives up one share.
    class SharedTimer final : public Utils::ITimer {
      public:
        explicit SharedTimer(std::shared_ptr<Utils::ThreadTimer> timer) : timer_(std::move(timer)) {}
        bool Change(std::chrono::milliseconds dueTime, std::chrono::milliseconds period) override {
            return timer_->Change(dueTime, period);
        }
        void Dispose() override { timer_->Dispose(); }

      private:
        std::shared_ptr<Utils::ThreadTimer> timer_;
    };

    // Declared before the timers, so it is destroyed after the list that holds them.
    Lumiq::Testing::FakeMonotonicClock clock_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Utils::ThreadTimer>> timers_;  // guarded by mutex_
};

TEST_F(PropertyDiscoveryTest, HangingFinalSaveGivesUpAfterFiveSecondsOfTheClock) {
    store_->hang = true;
    auto timers = std::make_shared<FakeClockTimerFactory>();
    DiagnosticsPropertyDiscoveryService discovery(store_, timers, log_.Factory());
    Lumiq::Testing::Gate disposed;
    // Disposal blocks for as long as the final save hangs, so it needs a thread of its own while
    // the test moves the clock.
    std::thread disposer([&] {
        discovery.DisposeAsync();
        disposed.Open();
    });
    // Joins on every way out, since destroying a joinable std::thread ends the program. It is
    // declared last, so the join comes before the gate and the discovery used by the thread are
    // destroyed.
    struct Join {
        std::thread& thread;
        ~Join() { thread.join(); }
    } join{disposer};

    // No id was announced, so the first save to start is the final one.
    ASSERT_TRUE(store_->WaitStarted(1));
    // The time limit is already running when the save starts; moving the clock before that would
    // not count towards it.
    ASSERT_EQ(timers->Count(), 1u);
    // One millisecond short of the limit. The settling matters: without it the gate might be
    // closed just because no timer had looked yet.
    ASSERT_TRUE(timers->AdvanceAndSettle(4999ms));
    EXPECT_FALSE(disposed.IsOpen());
    // Completes the 5000 ms, the first moment at which the disposal may give up.
    timers->Advance(1ms);
    ASSERT_TRUE(disposed.Wait());

    // The hanging save was abandoned and did not slip through as a late success.
    EXPECT_TRUE(store_->Saved().empty());
    EXPECT_EQ(
        LinesAt(LogLevel::Warning),
        (std::vector<CapturedLine>{{LogLevel::Warning,
                                    "Final discovered-properties save timed out after 5s during shutdown; "
                                    "in-memory state was not persisted.",
                                    false}}));
}

TEST_F(PropertyDiscoveryTest, IdsFoundAfterALoopFaultAreInTheFileAfterDisposal) {
    const Lumiq::Testing::TempDirectory folder;
    const auto path = folder.Path() / FileDiscoveredPropertiesStore::kFileName;
    store_->failFirstSave = true;
    store_->forwardTo = std::make_shared<FileDiscoveredPropertiesStore>(path, log_.Factory());
    auto discovery = Discovery(store_);
    const auto m1 = CameraOfModel("M1");

    Announce(*discovery, 0x700, m1);
    // Waits until the loop has really ended on the exception, so that the next id finds no loop to
    // save it.
    ASSERT_TRUE(WaitForLines(LogLevel::Error, 1));
    EXPECT_EQ(
        LinesAt(LogLevel::Error),
        (std::vector<CapturedLine>{{LogLevel::Error, "Discovered-properties persist loop failed", true}}));
    // With the loop gone, the final save at disposal is what can still write this id. It is the
    // second save, so the fake lets it through to the file.
    Announce(*discovery, 0x600, m1);
    discovery->DisposeAsync();

    // The same fault is reported again when the disposal meets the ended loop, this time as a
    // warning, and it must not keep the final save from running.
    EXPECT_EQ(LinesAt(LogLevel::Warning),
              (std::vector<CapturedLine>{{LogLevel::Warning, "Persist task faulted during disposal", true}}));
    // 1536 is 0x600 and 1792 is 0x700: the id whose own save had failed is in the file too.
    EXPECT_EQ(Lumiq::Testing::ReadText(path), R"({"version":2,"perCamera":{"M1":[1536,1792]}})");
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Features::Identity
