#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeLibUsbControl.h"
#include "base/coord/FifoLock.hpp"
#include "sdk/EDSDKLib/EdsdkBinding.hpp"
#include "sdk/EDSDKLib/NativeLibrary.hpp"
#include "sdk/EDSDKLib/Utils/EdsdkPlatformCleanupFactory.hpp"
#include "sdk/EDSDKLib/Utils/LibUsbResetHelper.hpp"
#include "sdk/EDSDKLib/Utils/Mac/MacEdsdkPlatformCleanup.hpp"
#include "sdk/EDSDKLib/Utils/MacOsHelper.hpp"
#include "testing/CapturedLog.hpp"

namespace EDSDKLib::Utils {
namespace {

using EDSDKLib::EdsdkBinding;
using EDSDKLib::Utils::Mac::MacEdsdkPlatformCleanup;
using Lumiq::Log::LogLevel;
using Lumiq::Testing::CapturedLine;
using Lumiq::Testing::CapturedLog;
using ExitReason = MacOsHelper::CFRunLoopExitReason;

const std::string kFakeLibUsb = LUMIQ_FAKE_LIBUSB_PATH;
// The same library by name only, found through the loader's search path.
const std::string kFakeLibUsbName = LUMIQ_FAKE_LIBUSB_NAME;
const std::string kTestEdsdk = LUMIQ_TEST_EDSDK_PATH;

// The wake-ups are capped at eight, so wakeUps can be lower than waitingAnswers; stillWaiting then
// tells that the cap ended the pumping.
struct WakeUpCase {
    int waitingAnswers;  // how many is-waiting questions answer true before the loop stops waiting
    int wakeUps;
    bool stillWaiting;
};

// The loop is asked before each wake-up and once more after the eighth. With 8 true answers the
// ninth question says no, giving 8 wake-ups and not waiting; with 9 true answers the ninth still
// says yes, giving 8 wake-ups and still waiting. 1000 ends the same way, so a loop that never
// settles cannot hold the caller forever.
TEST(MacOsHelperTest, PumpWakeUpsStopsWhenTheRunLoopStopsWaiting) {
    const WakeUpCase cases[] = {{0, 0, false}, {1, 1, false}, {3, 3, false},
                                {8, 8, false}, {9, 8, true},  {1000, 8, true}};
    for (const WakeUpCase& c : cases) {
        int asked = 0;
        int woken = 0;
        const MacOsHelper::RunLoopPumpResult result = MacOsHelper::PumpWakeUps(
            ExitReason::TimedOut, [&] { return asked++ < c.waitingAnswers; }, [&] { ++woken; });
        EXPECT_EQ(result, (MacOsHelper::RunLoopPumpResult{ExitReason::TimedOut, c.wakeUps, c.stillWaiting}))
            << c.waitingAnswers;
        EXPECT_EQ(woken, c.wakeUps) << c.waitingAnswers;
    }
}

TEST(MacOsHelperTest, CallRunLoopRunsAgainstTheBundledCoreFoundation) {
    const MacOsHelper::RunLoopPumpResult result = MacOsHelper::CallRunLoop();
    // This run finishes by itself, so no wake-up is spent.
    EXPECT_EQ(result, (MacOsHelper::RunLoopPumpResult{ExitReason::Finished, 0, false}));
    EXPECT_NE(MacOsHelper::CFRunLoopGetCurrent(), nullptr);
    EXPECT_EQ(MacOsHelper::CFStringCreateWithCString(nullptr, "x", 0x0600), nullptr);  // only UTF-8 is known
}

// The fake libusb, opened by the test as well so it can configure the image the helper will use.
class FakeLibUsb {
  public:
    // Opening a library that is already loaded gives the same image with one more reference, which
    // is why settings made through this handle reach the helper. RTLD_LOCAL keeps the symbols of
    // the fake out of the global lookup.
    FakeLibUsb() : handle_(::dlopen(kFakeLibUsb.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) {
            // Throwing here also means that the destructor does not run, so dlclose never gets the
            // null handle.
            throw std::runtime_error(::dlerror());
        }
        configure_ = reinterpret_cast<FakeLibUsbConfigureFn>(::dlsym(handle_, "fake_libusb_configure"));
        calls_ = reinterpret_cast<FakeLibUsbCallsFn>(::dlsym(handle_, "fake_libusb_calls"));
        closesOf_ = reinterpret_cast<FakeLibUsbClosesOfFn>(::dlsym(handle_, "fake_libusb_closes_of"));
        setTextless_ =
            reinterpret_cast<FakeLibUsbSetTextlessCodeFn>(::dlsym(handle_, "fake_libusb_set_textless_code"));
    }
    // Gives back only this reference; the image stays loaded while another handle is open. The
    // function pointers below must not be used after it.
    ~FakeLibUsb() { ::dlclose(handle_); }

    // The two results are what the fake answers for libusb_init and for the device list; the
    // default of 0 means success. Callers pass braced lists, which live only until this call
    // returns.
    void Configure(const std::vector<FakeUsbDevice>& devices, int initResult = 0, int listResult = 0) {
        configure_(devices.data(), static_cast<int>(devices.size()), initResult, listResult);
    }
    FakeUsbCalls Calls() const {
        // Zeroed first, so a counter the fake does not write reads as 0.
        FakeUsbCalls calls{};
        calls_(&calls);
        return calls;
    }
    // The index is the position of the device in the list given to Configure, starting at 0.
    int ClosesOf(int index) const { return closesOf_(index); }
    // Picks one error code for which the fake has no text, so that the helper has to fall back on
    // the number.
    void SetTextlessCode(int code) { setTextless_(code); }

  private:
    void* handle_;
    FakeLibUsbConfigureFn configure_;
    FakeLibUsbCallsFn calls_;
    FakeLibUsbClosesOfFn closesOf_;
    FakeLibUsbSetTextlessCodeFn setTextless_;
};

// These values follow libusb's own error codes, since the helper treats some of them specially.
constexpr int kOk = 0;
constexpr int kIoError = -1;
constexpr int kAccessDenied = -3;
constexpr int kNotFound = -5;

// The member order matters: fake_ is built first and destroyed last, so the image is loaded before
// the helper looks for it by bare name and stays loaded as long as the helper lives. Each test
// gets new members, and with them an empty log.
class LibUsbResetHelperTest : public ::testing::Test {
  protected:
    FakeLibUsb fake_;
    LibUsbResetHelper helper_{kFakeLibUsbName};
    CapturedLog log_;
};

TEST_F(LibUsbResetHelperTest, ResetsOnlyCanonDevices) {
    // The columns are vendor id, product id, then the results of reading the descriptor, opening
    // and resetting.
    fake_.Configure({
        {0x04A9, 0x32D1, kOk, kOk, kOk},        // Canon: reset
        {0x046D, 0x0825, kOk, kOk, kOk},        // another maker: left alone
        {0x04A9, 0x3294, kIoError, kOk, kOk},   // descriptor unreadable: skipped silently
        {0x04A9, 0x0ABC, kOk, kOk, kNotFound},  // re-enumerated during its reset: counts as reset
    });
    EXPECT_EQ(helper_.ResetAllCanonDevices(log_.Logger()), 2);
    EXPECT_EQ(log_.Lines(), (std::vector<CapturedLine>{
                                {LogLevel::Information, "libusb: Canon device 0x32D1 reset succeeded", false},
                                {LogLevel::Information, "libusb: Canon device 0x0ABC reset succeeded", false},
                            }));
    const FakeUsbCalls calls = fake_.Calls();
    // Only the first and the last device get this far. The other maker's device and the unreadable
    // one are dropped before any open, so opens, resets and closes are all 2.
    EXPECT_EQ(calls.opens, 2);
    EXPECT_EQ(calls.resets, 2);
    EXPECT_EQ(calls.closes, 2);
    EXPECT_EQ(calls.freedLists, 1);
    // A value of 1 tells libusb to drop the references that the list holds on its devices; with 0
    // they would leak.
    EXPECT_EQ(calls.lastFreeUnref, 1);
    EXPECT_EQ(calls.exits, 1);
}

// One failing device does not end the pass: the first cannot be opened and the third cannot be
// reset, yet the second is still reset and the result is 1.
TEST_F(LibUsbResetHelperTest, AnUnopenableDeviceIsAWarningAndNotClosed) {
    fake_.Configure({
        {0x04A9, 0x1111, kOk, kAccessDenied, kOk},
        {0x04A9, 0x2222, kOk, kOk, kOk},
        {0x04A9, 0x3333, kOk, kOk, kIoError},
    });
    EXPECT_EQ(helper_.ResetAllCanonDevices(log_.Logger()), 1);
    EXPECT_EQ(log_.Lines(),
              (std::vector<CapturedLine>{
                  {LogLevel::Warning, "libusb: open failed: Access denied (insufficient permissions)", false},
                  {LogLevel::Information, "libusb: Canon device 0x2222 reset succeeded", false},
                  {LogLevel::Warning, "libusb: reset_device failed: Input/Output Error", false},
              }));
    // A failed open yields no handle, so there is nothing to close. A failed reset, as for the
    // third device, still has to close its handle.
    EXPECT_EQ(fake_.ClosesOf(0), 0);
    EXPECT_EQ(fake_.ClosesOf(1), 1);
    EXPECT_EQ(fake_.ClosesOf(2), 1);
}

TEST_F(LibUsbResetHelperTest, InitAndListFailuresGiveZero) {
    fake_.Configure({{0x04A9, 0x1111, kOk, kOk, kOk}}, kIoError);
    EXPECT_EQ(helper_.ResetAllCanonDevices(log_.Logger()), 0);
    // After a failed init there is no libusb session to end, so exit must not be called. Once init
    // has worked, exit is due even if listing fails, as the second half shows.
    EXPECT_EQ(fake_.Calls().exits, 0);
    fake_.Configure({{0x04A9, 0x1111, kOk, kOk, kOk}}, kOk, -99);
    EXPECT_EQ(helper_.ResetAllCanonDevices(log_.Logger()), 0);
    EXPECT_EQ(fake_.Calls().exits, 1);
    EXPECT_EQ(fake_.Calls().opens, 0);
    EXPECT_EQ(log_.Lines(), (std::vector<CapturedLine>{
                                {LogLevel::Error, "libusb_init failed: Input/Output Error", false},
                                {LogLevel::Error, "libusb_get_device_list failed: Other error", false},
                            }));
}

// Three sources of text: libusb's text for a known code, its generic text for an unknown one, and
// the helper's own "error" plus number when libusb gives no text.
TEST_F(LibUsbResetHelperTest, ErrorTexts) {
    fake_.Configure({});
    EXPECT_EQ(helper_.GetLibUsbError(-6), "Resource busy");
    EXPECT_EQ(helper_.GetLibUsbError(-1234), "**UNKNOWN**");  // libusb's own text for a code it does not know
    fake_.SetTextlessCode(-42);
    EXPECT_EQ(helper_.GetLibUsbError(-42), "error -42");
}

TEST(LibUsbResetHelperMissingTest, AMissingLibraryIsRaisedNamingIt) {
    // Building the helper with a bad path does not throw; the library is loaded only when it is
    // needed. This line stands outside the try block and would fail the test otherwise.
    LibUsbResetHelper helper("/nonexistent/libusb-1.0.so.0");
    CapturedLog log;
    try {
        // A library that cannot be loaded is raised to the caller, unlike a failing init or list
        // call, which is logged and gives 0.
        helper.ResetAllCanonDevices(log.Logger());
        FAIL() << "no exception";
    } catch (const EDSDKLib::NativeLibraryException& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/libusb-1.0.so.0"), std::string::npos) << e.what();
    }
    EXPECT_EQ(LibUsbResetHelper::Default().LibraryName(), "libusb-1.0.so.0");
}

TEST(MacEdsdkPlatformCleanupTest, ResetsThenReloadsTheSdk) {
    FakeLibUsb fake;
    fake.Configure({{0x04A9, 0x32D1, kOk, kOk, kOk}});
    LibUsbResetHelper libUsb(kFakeLibUsb);
    EdsdkBinding binding(kTestEdsdk);
    // Leaves the count of this image at 1. Without a reload the same call at the end would return
    // 2.
    EXPECT_EQ(binding.EdsInitializeSDK(), 1U);
    CapturedLog log;
    MacEdsdkPlatformCleanup cleanup(log.Logger(MacEdsdkPlatformCleanup::kSourceContext), binding, libUsb);

    cleanup.PostTerminateCleanup();

    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), 3U);
    EXPECT_EQ(messages[0], "libusb: Canon device 0x32D1 reset succeeded");
    EXPECT_EQ(messages[1], "macOS cleanup: libusb reset 1 Canon device(s)");
    // rfind with position 0 is a test for a prefix. The handle value changes from run to run, so
    // only the fixed parts of the message are compared.
    EXPECT_EQ(messages[2].rfind("EDSDK reload: handle=0x", 0), 0U) << messages[2];
    EXPECT_NE(messages[2].find("(same="), std::string::npos);
    EXPECT_EQ(binding.EdsInitializeSDK(), 1U);  // a fresh image behind every entry point
}

// The two cleanup steps are independent: the exception from the missing libusb ends as a warning
// inside the cleanup, and the reload goes on, as the count of 1 at the end confirms.
TEST(MacEdsdkPlatformCleanupTest, AMissingLibUsbIsAWarningAndTheReloadStillHappens) {
    LibUsbResetHelper libUsb("/nonexistent/libusb-1.0.so.0");
    EdsdkBinding binding(kTestEdsdk);
    EXPECT_EQ(binding.EdsInitializeSDK(), 1U);
    CapturedLog log;
    MacEdsdkPlatformCleanup cleanup(log.Logger(), binding, libUsb);

    cleanup.PostTerminateCleanup();

    const std::vector<CapturedLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], (CapturedLine{LogLevel::Warning, "macOS cleanup: libusb reset failed", true}));
    EXPECT_EQ(lines[1].level, LogLevel::Information);
    EXPECT_EQ(lines[1].message.rfind("EDSDK reload: handle=0x", 0), 0U);
    EXPECT_EQ(binding.EdsInitializeSDK(), 1U);
}

// The reload is often the last step of a shutdown, so a path that cannot be loaded costs one
// warning and the call returns normally. The lock argument is optional and left out here.
TEST(MacEdsdkPlatformCleanupTest, ReloadFailuresAreLoggedNotRaised) {
    CapturedLog log;
    EdsdkBinding missing("/nonexistent/EDSDK");
    MacEdsdkPlatformCleanup::ReloadEdsdkNativeLibrary(log.Logger(), missing);
    EXPECT_EQ(log.Lines(),
              (std::vector<CapturedLine>{
                  {LogLevel::Warning, "EDSDK reload: failed to load '/nonexistent/EDSDK'", false}}));
}

// Given the SDK lock, the reload happens only under it: from a thread that does not hold it, the open
// image stays as it is and the refusal is an Error.
TEST(MacEdsdkPlatformCleanupTest, AReloadOutsideTheSdkLockIsRefusedAndLogged) {
    EdsdkBinding binding(kTestEdsdk);
    EXPECT_EQ(binding.EdsInitializeSDK(), 1U);
    Lumiq::Coord::FifoLock sdkLock;
    CapturedLog log;

    // The lock exists but nobody has acquired it, which is enough for the refusal.
    MacEdsdkPlatformCleanup::ReloadEdsdkNativeLibrary(log.Logger(), binding, &sdkLock);
    ASSERT_EQ(log.Lines(), (std::vector<CapturedLine>{{LogLevel::Error, "EDSDK reload failed", true}}));
    EXPECT_EQ(binding.EdsInitializeSDK(), 2U);  // still the same image

    // The lock belongs to this object until the end of the scope, so it has to outlive the reload
    // below.
    const auto held = sdkLock.Acquire(Lumiq::Coord::CancellationToken::None());
    MacEdsdkPlatformCleanup::ReloadEdsdkNativeLibrary(log.Logger(), binding, &sdkLock);
    EXPECT_EQ(binding.EdsInitializeSDK(), 1U);  // reloaded
}

TEST(EdsdkPlatformCleanupFactoryTest, MakesTheMacCleanupOrRefusesWithoutALogger) {
    CapturedLog log;
    // The created object is a temporary that dies at the end of this statement; the cast pointer
    // is only compared with null and never kept.
    EXPECT_NE(dynamic_cast<MacEdsdkPlatformCleanup*>(
                  EDSDKLib::Utils::EdsdkPlatformCleanupFactory::Create(&log.Factory()).get()),
              nullptr);
    try {
        // The null logger factory is refused at creation, with an exact message, and not later
        // when the cleanup would first log.
        EDSDKLib::Utils::EdsdkPlatformCleanupFactory::Create(nullptr);
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Failed to resolve logger for MacEdsdkPlatformCleanup");
    }
}

}  // namespace
}  // namespace EDSDKLib::Utils
