// Whole files read into memory: the plain read's errors, and every guard of the regular-file read.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "base/text/WholeFile.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiq::Text {
namespace {

namespace fs = std::filesystem;
using Failure = RegularFileText::Failure;

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so a read that follows sees all the bytes.
void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The length is given because a construction from the literal alone would stop at the NUL and keep
// 10 of the 19 bytes.
const std::string kBytes("line one\r\n\0\xFF\xEF\xBB\xBF end", 19);

TEST(ReadWholeFileTest, GivesTheBytesAsTheyAre) {
    Testing::TempDirectory temp;
    Write(temp.Path() / "f.bin", kBytes);
    EXPECT_EQ(ReadWholeFile(temp.Path() / "f.bin"), kBytes);
    Write(temp.Path() / "empty", "");
    EXPECT_EQ(ReadWholeFile(temp.Path() / "empty"), "");
}

TEST(ReadWholeFileTest, AMissingFileCannotBeOpened) {
    Testing::TempDirectory temp;
    const fs::path missing = temp.Path() / "missing.json";
    try {
        // A return without an exception reaches FAIL, so the test cannot pass by skipping the
        // checks in the handler.
        ReadWholeFile(missing);
        FAIL() << "no exception";
    } catch (const std::system_error& error) {
        // Two error codes are equal only when value and category both match, so ENOENT in another
        // category would fail here.
        EXPECT_EQ(error.code(), std::error_code(ENOENT, std::generic_category()));
        EXPECT_EQ(std::string(error.what()),
                  "cannot open " + missing.string() + ": No such file or directory");
    }
}

TEST(ReadWholeFileTest, AFolderFailsTheRead) {
    Testing::TempDirectory temp;
    // Only a part of the message is compared, so the text before the system's reason is left open.
    EXPECT_THAT([&] { ReadWholeFile(temp.Path()); },
                testing::ThrowsMessage<std::system_error>(testing::HasSubstr("Is a directory")));
}

TEST(ReadRegularFileTest, GivesTheBytesUpToTheLimit) {
    Testing::TempDirectory temp;
    Write(temp.Path() / "f.bin", kBytes);
    // The limit is inclusive: 19 bytes pass with a limit of 19, while a limit of 18 gives TooLarge
    // and no partial text.
    const RegularFileText read = ReadRegularFile(temp.Path() / "f.bin", kBytes.size(), LinkPolicy::Refuse);
    EXPECT_EQ(read.failure, Failure::None);
    EXPECT_EQ(read.text, kBytes);

    const RegularFileText over =
        ReadRegularFile(temp.Path() / "f.bin", kBytes.size() - 1, LinkPolicy::Refuse);
    EXPECT_EQ(over.failure, Failure::TooLarge);
    EXPECT_EQ(over.text, "");
}

TEST(ReadRegularFileTest, ALargerFileThanOneReadIsReadWhole) {
    Testing::TempDirectory temp;
    std::string bytes;
    // Every line holds a different number, so a lost, repeated or swapped block would change the
    // text. The loop stops at the first size of at least 204800 bytes.
    for (int i = 0; bytes.size() < 200 * 1024; ++i) {
        bytes += std::to_string(i) + '\n';
    }
    Write(temp.Path() / "big", bytes);
    EXPECT_EQ(ReadRegularFile(temp.Path() / "big", bytes.size(), LinkPolicy::Follow).text, bytes);
    EXPECT_EQ(ReadRegularFile(temp.Path() / "big", bytes.size() - 1, LinkPolicy::Follow).failure,
              Failure::TooLarge);
}

TEST(ReadRegularFileTest, ALinkIsFollowedOnlyWhenAllowed) {
    Testing::TempDirectory temp;
    Write(temp.Path() / "target", "x");
    fs::create_symlink(temp.Path() / "target", temp.Path() / "link");

    EXPECT_EQ(ReadRegularFile(temp.Path() / "link", 10, LinkPolicy::Follow).text, "x");
    // The same link that was just followed now fails at the open, and ELOOP tells this refusal
    // from a missing file.
    const RegularFileText refused = ReadRegularFile(temp.Path() / "link", 10, LinkPolicy::Refuse);
    EXPECT_EQ(refused.failure, Failure::Open);
    EXPECT_EQ(refused.error, ELOOP);
}

TEST(ReadRegularFileTest, OnlyARegularFileIsRead) {
    Testing::TempDirectory temp;
    const fs::path fifo = temp.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened without blocking, so a FIFO with no writer is refused at once.
    EXPECT_EQ(ReadRegularFile(fifo, 10, LinkPolicy::Refuse).failure, Failure::NotRegularFile);
    // A folder is refused by its type here, whereas ReadWholeFile reports it as an exception.
    EXPECT_EQ(ReadRegularFile(temp.Path(), 10, LinkPolicy::Follow).failure, Failure::NotRegularFile);
}

TEST(ReadRegularFileTest, AMissingFileFailsTheOpenWithItsErrno) {
    Testing::TempDirectory temp;
    const RegularFileText read = ReadRegularFile(temp.Path() / "missing", 10, LinkPolicy::Follow);
    // The failure comes back in the result with its errno; nothing is thrown, unlike in
    // ReadWholeFile.
    EXPECT_EQ(read.failure, Failure::Open);
    EXPECT_EQ(read.error, ENOENT);
}

}  // namespace
}  // namespace Lumiq::Text
