// The built Lumiqhost over the simulator's built-in cameras, driven through a real socket client: the
// command handlers answer start, rescan, info, open, properties, volumes, power zoom, the unhandled
// folder and close with the camera layer behind them.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "server/tests/process/LumiqhostRig.hpp"
#include "testing/TextFiles.hpp"

namespace Lumiqhost {
namespace {

namespace fs = std::filesystem;

// A plain substring search, so an expected part with two members, such as "CmdResult" followed by
// "Message", also holds the reply to that member order and to no spaces between them.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(LumiqhostHandlerSessionTest, CameraCommandsAnswerThroughTheCameraLayer) {
    // One process and one connection serve the whole test, and each step builds on the state the
    // earlier ones left, so the steps can't be reordered. The empty options mean the built-in
    // cameras with strict rule checking on.
    LumiqhostRig session({});
    const fs::path& folder = session.Folder();
    EXPECT_TRUE(Has(session.Send("info_cmd"), R"("CmdResult":"Error")"));
    const std::string start = session.Send("start_cmd");
    EXPECT_TRUE(Has(start, R"("CmdResult":"Ok")")) << start;
    const std::string again = session.Send("start_cmd");
    EXPECT_TRUE(Has(again, R"("CmdResult":"Error","Message":"EDSDK is already initialized.")")) << again;
    // Between start and rescan the info command has an error of its own, so the three info calls
    // cover not started, started without a list, and listed.
    EXPECT_TRUE(Has(session.Send("info_cmd"),
                    "EDSDK is initialized but camera list is not available. Please rescan cameras."));

    const std::string rescan = session.Send("rescan_cmd");
    ASSERT_TRUE(Has(rescan, R"("CmdResult":"Ok")")) << rescan;
    // The match holds iterators into the searched string, so the reply has to stay alive in a
    // named variable while match[1] is read further down.
    std::smatch match;
    ASSERT_TRUE(std::regex_search(rescan, match, std::regex(R"("ServiceId":(\d+))"))) << rescan;
    // A member list to append to a request, hence the leading comma. With a ServiceId of 12 it
    // reads ,"Camera":{"CameraId":0,"ServiceId":12}.
    const std::string camera = R"(,"Camera":{"CameraId":0,"ServiceId":)" + match[1].str() + "}";
    EXPECT_TRUE(Has(session.Send("info_cmd"), R"("CmdResult":"Ok")"));

    const std::string open = session.Send("open_cmd", camera);
    ASSERT_TRUE(Has(open, R"("CmdResult":"Ok")")) << open;
    const std::string get = session.Send("property_get", camera + R"(,"PropertyId":"Tv")");
    EXPECT_TRUE(Has(get, R"("CmdResult":"Ok")")) << get;
    const std::string desc = session.Send("property_desc", camera + R"(,"PropertyId":"BatteryLevel")");
    EXPECT_TRUE(Has(desc, "Invalid property ID. Only settable properties are supported.")) << desc;
    const std::string formatFirst = session.Send("volume_format", camera + R"(,"VolumeName":"SD1")");
    EXPECT_TRUE(Has(formatFirst, R"(Volume \u0027SD1\u0027 not found on the camera.)")) << formatFirst;
    const std::string volumes = session.Send("volume_list", camera);
    EXPECT_TRUE(Has(volumes, R"("CmdResult":"Ok")")) << volumes;
    std::smatch volume;
    // The pattern itself contains a closing parenthesis followed by a quote, which would end a
    // plain raw string early; the re delimiter prevents that.
    ASSERT_TRUE(std::regex_search(volumes, volume, std::regex(R"re("Name":"([^"]+)")re"))) << volumes;
    const std::string format = session.Send(
        "volume_format", camera + R"(,"VolumeName":")" + volume[1].str() + "\"", std::chrono::seconds(20));
    EXPECT_TRUE(Has(format, R"("CmdResult":"Ok")")) << format;
    const std::string lvOpen = session.Send("lv_open", camera);
    EXPECT_TRUE(Has(lvOpen, R"("CmdResult":"Ok")")) << lvOpen;
    // A blank Path and an empty File are accepted: the picture goes to a folder under the working
    // folder, under a generated name, as the next checks show.
    const std::string picture = session.Send("lv_picture", camera + R"(,"Path":"  ","File":"")");
    EXPECT_TRUE(Has(picture, R"("CmdResult":"Ok")")) << picture;
    // For ServiceId 12 and camera 0 the folder is cam_lv_12_0.
    const fs::path lvDir = folder / ("cam_lv_" + match[1].str() + "_0");
    ASSERT_TRUE(fs::is_directory(lvDir));
    const std::set<std::string> pictures = Lumiq::Testing::FileNames(lvDir);
    // This has to be an ASSERT, because the next check dereferences begin(), which an empty set
    // doesn't allow.
    ASSERT_EQ(pictures.size(), 1U);
    EXPECT_TRUE(std::regex_match(*pictures.begin(), std::regex(R"(lv_\d{13}\.jpg)"))) << *pictures.begin();
    EXPECT_TRUE(Has(session.Send("lv_close", camera), R"("CmdResult":"Ok")"));
    const std::string zoom = session.Send("powerzoom_is_enabled", camera);
    EXPECT_TRUE(Has(zoom, R"("CmdResult":"Ok")")) << zoom;

    const fs::path unhandled = folder / "unhandled";
    fs::create_directories(unhandled);
    // A regular file, so the path exists but is no directory; the server is expected to answer it
    // like a path that doesn't exist.
    std::ofstream(folder / "plain") << "x";
    EXPECT_TRUE(Has(session.Send("setup_unhandled_dir_path", camera + R"(,"DirPath":"   ")"),
                    "Directory path cannot be empty."));
    const std::string plain = session.Send("setup_unhandled_dir_path",
                                           camera + R"(,"DirPath":")" + (folder / "plain").string() + "\"");
    EXPECT_TRUE(Has(plain, "Directory path does not exist: " + (folder / "plain").string())) << plain;
    const std::string nul = session.Send("setup_unhandled_dir_path", camera + R"(,"DirPath":"d\u0000")");
    EXPECT_TRUE(Has(nul, "DirPath must not contain a NUL character.")) << nul;
    const std::string stored =
        session.Send("setup_unhandled_dir_path", camera + R"(,"DirPath":")" + unhandled.string() + "\"");
    EXPECT_TRUE(Has(stored, R"("CmdResult":"Ok","Message":"")")) << stored;

    // A DirPath of null gets the same answer as a blank one, whereas leaving the member out, near
    // the end of the test, is answered with an error number.
    const std::string null = session.Send("setup_unhandled_dir_path", camera + R"(,"DirPath":null)");
    EXPECT_TRUE(Has(null, "Directory path cannot be empty.")) << null;
    const std::string close = session.Send("close_cmd", camera);
    EXPECT_TRUE(Has(close, R"("CmdResult":"Ok")")) << close;
    // The ordered SDK shutdown takes its own pauses, longer than the client's usual bound.
    const std::string stop = session.Send("stop_cmd", "", std::chrono::seconds(30));
    EXPECT_TRUE(Has(stop, R"("CmdResult":"Ok","Message":"EDSDK terminated successfully.")")) << stop;
    // A start straight after a start was refused above; after a stop it must succeed again. The
    // quit below therefore ends a process whose SDK is running.
    const std::string restart = session.Send("start_cmd");
    EXPECT_TRUE(Has(restart, R"("CmdResult":"Ok")")) << restart;
    const std::string missing = session.Send("setup_unhandled_dir_path", camera);
    EXPECT_TRUE(Has(missing, R"("ErrNo":9961)")) << missing;
    const std::string quit = session.Send("quit_cmd");
    EXPECT_TRUE(Has(quit, R"("Cmd":"quit_cmd","CmdResult":"Ok")")) << quit;
    const auto status = session.Process().WaitForExit(kProcessExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
}

}  // namespace
}  // namespace Lumiqhost
