// Chunked downloads: continuation, bytes on disk equal to the generated content, progress.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "simulator/tests/SimHarness.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiq::Sim {
namespace {

// Downloads generated card files through the SDK into temporary files, in chunks of at most 5 MiB,
// and compares the result with the content the simulator reports for the item. The fixture's Chunk
// wraps each EdsDownload and marks the thread as being inside it, and OnProgress uses that mark to
// notice reports made at any other time. A transfer runs from creating the stream through the
// chunks to EdsDownloadComplete or EdsDownloadCancel, and the stream is released before the file
// is read back.
constexpr uint64_t kChunk = 5242880;

// Sizes the buffer from the file system, so call it once the stream that wrote the file has been
// released. A missing file makes file_size throw, which fails the test.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(std::filesystem::file_size(path));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Being thread-local, the flag is true only on the thread that is inside Chunk. A report from
// another thread would see its own false copy and count as outside.
thread_local bool tlsInsideDownload = false;

struct Progress {
    // Holds one entry per report, in order of arrival. Its size also serves as the call counter
    // for cancelAt.
    std::vector<uint32_t> percents;
    // Once set it stays set, so one stray report is enough to fail the check at the end.
    bool outsideDownload = false;
    // Counts from zero, and a negative value means no cancelling.
    int cancelAt = -1;  // set the cancel flag on this call
};

// The context is the Progress passed to EdsSetProgressCallback, which must live as long as the
// registration.
EdsError OnProgress(uint32_t percent, void* context, int32_t* cancel) {
    auto* p = static_cast<Progress*>(context);
    p->percents.push_back(percent);
    p->outsideDownload |= !tlsInsideDownload;
    // The report is stored before this comparison, so cancelAt 2 sets the flag when the size
    // reaches 3, on the third report.
    if (p->cancelAt >= 0 && static_cast<int>(p->percents.size()) > p->cancelAt) {
        *cancel = 1;
    }
    return EDS_ERR_OK;
}

class DownloadTest : public SimTest {
  protected:
    // Calls to EdsDownload that may report progress have to go through here, or OnProgress would
    // record them as outside a download.
    EdsError Chunk(EdsRef item, uint64_t n, EdsRef stream) {
        tlsInsideDownload = true;
        const auto r = sdk.EdsDownload(item, n, stream);
        tlsInsideDownload = false;
        return r;
    }
    Lumiq::Testing::TempDirectory dir;
};

class ChunkedDownloadTest : public DownloadTest, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(ChunkedDownloadTest, BytesOnDiskEqualTheGeneratedContent) {
    const uint64_t size = GetParam();
    StartWith(R"({"cameras":[{"cards":[{"files":{"DCIM/100SIMCM":[{"name":"FILE.BIN","bytes":)" +
              std::to_string(size) + "}]}}]}]}");
    EdsRef cam = OpenCamera();
    EdsRef item = FindFile(cam, "FILE.BIN");
    ASSERT_NE(item, nullptr);
    EdsDirectoryItemInfo info{};
    ASSERT_EQ(sdk.EdsGetDirectoryItemInfo(item, &info), EDS_ERR_OK);
    ASSERT_EQ(info.size, size);

    const std::string part = (dir.Path() / "FILE.BIN.part").string();
    EdsRef stream = nullptr;
    ASSERT_EQ(sdk.EdsCreateFileStream(part.c_str(), 1, 2, &stream), EDS_ERR_OK);
    Progress progress;
    ASSERT_EQ(sdk.EdsSetProgressCallback(stream, OnProgress, kEdsProgressOption_Periodically, &progress),
              EDS_ERR_OK);
    int chunks = 0;
    // For 12 MiB this gives chunks of 5242880, 5242880 and 2097152 bytes. For size 0 the body
    // never runs, and the item is completed without any chunk.
    for (uint64_t moved = 0; moved < size; ++chunks) {
        const uint64_t n = std::min(kChunk, size - moved);
        ASSERT_EQ(Chunk(item, n, stream), EDS_ERR_OK);
        moved += n;
    }
    // The refused call must not disturb the transfer, because EdsDownloadComplete still has to
    // succeed right after it.
    EXPECT_EQ(Chunk(item, 1, stream), EDS_ERR_INVALID_LENGTH) << "nothing is left to move";
    ASSERT_EQ(sdk.EdsDownloadComplete(item), EDS_ERR_OK);
    // The stream was given a pointer to the local progress object, so the callback is taken off
    // before the stream is released.
    ASSERT_EQ(sdk.EdsSetProgressCallback(stream, nullptr, kEdsProgressOption_NoReport, &progress),
              EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsRelease(stream), 0u);

    std::vector<uint8_t> expected(size);
    ASSERT_EQ(sdk.EdsSimReadContent(item, 0, expected.data(), size), EDS_ERR_OK);
    const auto onDisk = ReadAll(part);
    ASSERT_EQ(onDisk.size(), size);
    EXPECT_TRUE(onDisk == expected);
    if (size > 0) {
        EXPECT_EQ(std::string(onDisk.begin(), onDisk.begin() + 7), "SIMFILE");
    }

    EXPECT_FALSE(progress.outsideDownload);
    // Each chunk has to report at least once.
    EXPECT_GE(progress.percents.size(), static_cast<size_t>(chunks));
    // The percentage refers to the whole item. One that started over with every chunk would fall
    // back and break the order.
    EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
    if (size > 0) {
        EXPECT_EQ(progress.percents.back(), 100u);
    }
    EXPECT_EQ(sdk.EdsRelease(item), 0u);
}

// The sizes cover no chunk, exactly one full chunk, a second chunk of a single byte, and two full
// chunks with a remainder.
INSTANTIATE_TEST_SUITE_P(Sizes, ChunkedDownloadTest,
                         ::testing::Values(0, kChunk, kChunk + 1, 12 * 1024 * 1024));

TEST_F(DownloadTest, CancelResetsTheCursorAndACardItemDownloadsAgain) {
    StartWith(R"({"cameras":[{"cards":[{"files":{"DCIM/100SIMCM":[{"name":"A.BIN","bytes":100}]}}]}]})");
    EdsRef cam = OpenCamera();
    EdsRef item = FindFile(cam, "A.BIN");
    ASSERT_EQ(sdk.EdsDownloadCancel(item), EDS_ERR_OK) << "a cancel with no byte moved succeeds";
    const std::string part = (dir.Path() / "a.part").string();
    // Both rounds move 40 bytes and find the item incomplete. The first then cancels, the second
    // goes on with 60 bytes. Without a reset of the cursor, round two would stand at 80 after its
    // first chunk and the 60 would exceed the 20 bytes left.
    for (int round = 0; round < 2; ++round) {
        EdsRef stream = nullptr;
        ASSERT_EQ(sdk.EdsCreateFileStream(part.c_str(), 1, 2, &stream), EDS_ERR_OK);
        ASSERT_EQ(Chunk(item, 40, stream), EDS_ERR_OK);
        // Asking too early is refused but does not end the transfer, since round two continues
        // from byte 40.
        EXPECT_EQ(sdk.EdsDownloadComplete(item), EDS_ERR_INCOMPLETE_TRANSFER);
        if (round == 0) {
            ASSERT_EQ(sdk.EdsDownloadCancel(item), EDS_ERR_OK);
        } else {
            ASSERT_EQ(Chunk(item, 60, stream), EDS_ERR_OK);
            ASSERT_EQ(sdk.EdsDownloadComplete(item), EDS_ERR_OK);
        }
        ASSERT_EQ(sdk.EdsRelease(stream), 0u);
    }
    std::vector<uint8_t> expected(100);
    ASSERT_EQ(sdk.EdsSimReadContent(item, 0, expected.data(), 100), EDS_ERR_OK);
    EXPECT_TRUE(ReadAll(part) == expected);
    sdk.EdsRelease(item);
}

TEST_F(DownloadTest, ProgressCallbackCanCancel) {
    StartWith(R"({"cameras":[{"cards":[{"files":{"DCIM/100SIMCM":[{"name":"M.MP4","bytes":1000000}]}}]}]})");
    EdsRef cam = OpenCamera();
    EdsRef item = FindFile(cam, "M.MP4");
    const std::string part = (dir.Path() / "m.part").string();
    EdsRef stream = nullptr;
    ASSERT_EQ(sdk.EdsCreateFileStream(part.c_str(), 1, 2, &stream), EDS_ERR_OK);
    Progress progress;
    progress.cancelAt = 2;
    ASSERT_EQ(sdk.EdsSetProgressCallback(stream, OnProgress, kEdsProgressOption_Periodically, &progress),
              EDS_ERR_OK);
    EXPECT_EQ(Chunk(item, 1000000, stream), EDS_ERR_OPERATION_CANCELLED);
    // The third report sets the flag, and no further report may follow it within the same call.
    EXPECT_EQ(progress.percents.size(), 3u);
    EXPECT_EQ(sdk.EdsDownloadCancel(item), EDS_ERR_OK);
    EXPECT_EQ(sdk.EdsRelease(stream), 0u);
    sdk.EdsRelease(item);
}

TEST_F(DownloadTest, StreamCreationChecksItsArguments) {
    StartWith("");
    EdsRef stream = nullptr;
    const std::string missing = (dir.Path() / "no-such-dir" / "x.part").string();
    // The stream does not create parent directories.
    EXPECT_EQ(sdk.EdsCreateFileStream(missing.c_str(), 1, 2, &stream), EDS_ERR_FILE_OPEN_ERROR);
    const std::string ok = (dir.Path() / "x.part").string();
    EXPECT_EQ(sdk.EdsCreateFileStream(ok.c_str(), 2, 2, &stream), EDS_ERR_INVALID_PARAMETER);
    EXPECT_EQ(sdk.EdsCreateFileStream(ok.c_str(), 1, 0, &stream), EDS_ERR_INVALID_PARAMETER);
    ASSERT_EQ(sdk.EdsCreateFileStream(ok.c_str(), 1, 2, &stream), EDS_ERR_OK);
    EXPECT_TRUE(std::filesystem::exists(ok)) << "the file exists as soon as the stream does";
    // Seeking is refused even on a valid, newly created stream.
    EXPECT_EQ(sdk.EdsSeek(stream, 0, 0), EDS_ERR_INVALID_PARAMETER);
    EXPECT_EQ(sdk.EdsRelease(stream), 0u);
}

}  // namespace
}  // namespace Lumiq::Sim
