/*
 * Exercises the run-time binding to the SDK through a real shared library that gives canned
 * answers, such as a call counter, fixed property values and echoed sizes, so a test can see what
 * crossed the C boundary. A binding opens the library at its first call, keeps the functions it
 * has looked up and gives its handle back when it is destroyed. The tests therefore keep their
 * bindings local: an image left open would carry its counter into the next test and break the
 * expected 1. The tests at the end cover path resolution and text conversion without a binding.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "edsdk/EDSDK.h"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/EdsdkBinding.hpp"
#include "sdk/EDSDKLib/NativeLibrary.hpp"
#include "sdk/EDSDKLib/Utils/SdkText.hpp"
#include "testing/TempDirectory.hpp"

namespace EDSDKLib {
namespace {

using EDSDKLib::Utils::SdkText;

// The build passes in the path of the test library. The second path does not exist and serves for
// the load failures.
const std::string kTestLibrary = LUMIQ_TEST_EDSDK_PATH;
const std::string kMissingLibrary = "/nonexistent/EDSDK.framework/EDSDK";

// Whether the library file is mapped in this process right now.
bool IsLoaded(const std::string& path) {
    // RTLD_NOLOAD returns a handle only if the library is already mapped, so asking does not load
    // it. A handle obtained this way still counts as a reference and must be closed below, or the
    // check itself would keep the library in memory.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    ::dlclose(handle);
    return true;
}

// Catches just the binding's own exception, so one of another type fails the test directly. If
// nothing is thrown, the returned text shows that in the failed comparison.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const NativeLibraryException& e) {
        return e.what();
    }
    return "no exception";
}

TEST(EdsdkBindingTest, OpensTheLibraryAtTheFirstCallAndKeepsTheFunction) {
    // A precondition for the rest: were the library still mapped, the counter would not start at 1
    // and the unload check would mean nothing.
    ASSERT_FALSE(IsLoaded(kTestLibrary));
    {
        // Constructing the binding opens nothing. The enclosing block ends its life before the
        // last check, which needs the destructor to have run.
        EdsdkBinding binding(kTestLibrary);
        EXPECT_FALSE(IsLoaded(kTestLibrary));
        // The library answers with the number of calls this image has seen. A 1 therefore means a
        // fresh image, and a 2 means the same one as before.
        EXPECT_EQ(binding.EdsInitializeSDK(), 1U);
        EXPECT_TRUE(IsLoaded(kTestLibrary));
        EXPECT_EQ(binding.EdsInitializeSDK(), 2U);  // the same image, the same function
    }
    EXPECT_FALSE(IsLoaded(kTestLibrary));  // the binding gave its handle back
}

TEST(EdsdkBindingTest, AMissingLibraryFailsTheCallNamingTheLibrary) {
    // A missing library does not disturb the constructor; the error comes from the first call.
    EdsdkBinding binding(kMissingLibrary);
    const std::string message = MessageOf([&] { binding.EdsInitializeSDK(); });
    EXPECT_NE(message.find("Unable to load library '" + kMissingLibrary + "'"), std::string::npos) << message;
    // Every entry point fails the same way, and a later call tries again.
    std::int32_t count = -1;
    EXPECT_THROW(binding.EdsGetChildCount(nullptr, count), NativeLibraryException);
    EXPECT_THROW(binding.EdsInitializeSDK(), NativeLibraryException);
}

TEST(EdsdkBindingTest, AMissingEntryPointFailsOnlyTheCallThatNeedsIt) {
    EdsdkBinding binding(kTestLibrary);
    const std::string message = MessageOf([&] { binding.EdsTerminateSDK(); });
    // The message is compared whole, as it is built from nothing but the function name and the
    // library path.
    EXPECT_EQ(message,
              "Unable to find an entry point named 'EdsTerminateSDK' in library '" + kTestLibrary + "'.");
    // The failed lookup leaves the binding usable, and the 1 shows that no initialisation had been
    // counted before. The missing function goes on failing after this success.
    EXPECT_EQ(binding.EdsInitializeSDK(), 1U);
    EXPECT_THROW(binding.EdsTerminateSDK(), NativeLibraryException);
}

TEST(EdsdkBindingTest, ReloadOpensAFreshImageAndLooksEveryFunctionUpAgain) {
    EdsdkBinding binding(kTestLibrary);
    EXPECT_EQ(binding.EdsInitializeSDK(), 1U);
    EXPECT_EQ(binding.EdsInitializeSDK(), 2U);
    std::int32_t count = 0;
    // Brings a second function into use before the reload, so that two kept addresses have to be
    // dropped. An old address would point into an image that is no longer mapped.
    EXPECT_EQ(binding.EdsGetChildCount(nullptr, count), 0U);

    const EdsdkBinding::ReloadResult result = binding.Reload();
    EXPECT_EQ(result.Outcome, EdsdkBinding::ReloadOutcome::Reloaded);
    EXPECT_NE(result.PreviousHandle, 0U);
    EXPECT_NE(result.Handle, 0U);
    // The loader may hand out the same handle value for the new image, so neither outcome is
    // fixed; the flag just has to agree with the two handles.
    EXPECT_EQ(result.Same, result.Handle == result.PreviousHandle);
    // The old image was unloaded: its counter started again, so the address was looked up anew.
    EXPECT_EQ(binding.EdsInitializeSDK(), 1U);
    // Cleared so that the 3 below can come only from the call made after the reload.
    count = 0;
    EXPECT_EQ(binding.EdsGetChildCount(nullptr, count), 0U);
    EXPECT_EQ(count, 3);
}

TEST(EdsdkBindingTest, ReloadOutcomes) {
    {
        EdsdkBinding binding(kTestLibrary);
        // Reloading a binding that was never used is simply its first load: the outcome is
        // Reloaded, with 0 as the previous handle.
        const EdsdkBinding::ReloadResult neverLoaded = binding.Reload();
        EXPECT_EQ(neverLoaded.Outcome, EdsdkBinding::ReloadOutcome::Reloaded);
        EXPECT_EQ(neverLoaded.PreviousHandle, 0U);
        EXPECT_FALSE(neverLoaded.Same);
        EXPECT_EQ(binding.EdsInitializeSDK(), 1U);
    }
    {
        EdsdkBinding missing(kMissingLibrary);
        // LoadFailed means there was no earlier image to lose. The next block gets ReloadFailed,
        // because there a working image was given up and could not be replaced.
        EXPECT_EQ(missing.Reload().Outcome, EdsdkBinding::ReloadOutcome::LoadFailed);
    }
    {
        // A library file that went away after it was loaded.
        Lumiq::Testing::TempDirectory folder;
        const std::filesystem::path copy = folder.Path() / "EDSDK";
        // Works on a copy, because the file is deleted below and the other tests still need the
        // original.
        std::filesystem::copy_file(kTestLibrary, copy);
        EdsdkBinding binding(copy.string());
        EXPECT_EQ(binding.EdsInitializeSDK(), 1U);
        // Linux lets a mapped file be removed, and the loaded image stays usable until it is
        // closed. The loss shows only when the reload opens the path again.
        std::filesystem::remove(copy);
        const EdsdkBinding::ReloadResult gone = binding.Reload();
        EXPECT_EQ(gone.Outcome, EdsdkBinding::ReloadOutcome::ReloadFailed);
        EXPECT_EQ(gone.Handle, 0U);
        // After the failed reload a call tries to load again and throws; it must not jump through
        // the address kept from the old image.
        EXPECT_THROW(binding.EdsInitializeSDK(), NativeLibraryException);
    }
}

// Eight threads race to open the library and to look up two functions. Even numbers read the child
// count and odd ones a property, so both lookups happen side by side, and the values are checked
// as well as the result codes.
TEST(EdsdkBindingTest, ConcurrentFirstUsesOfDifferentEntryPoints) {
    EdsdkBinding binding(kTestLibrary);
    std::atomic<int> failures{0};
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            std::int32_t count = 0;
            std::uint32_t value = 0;
            const bool ok =
                (i % 2 == 0) ? binding.EdsGetChildCount(nullptr, count) == 0 && count == 3
                             : binding.EdsGetPropertyData(nullptr, 4, 0, value) == 0 && value == 0xA1B2C3D4u;
            if (!ok) {
                failures.fetch_add(1);
            }
        });
    }
    // The joins come before the counter is read and before the binding, which the threads hold by
    // reference, goes away.
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

struct TextCase {
    std::uint32_t propertyId;
    std::string expected;
};

TEST(EdsdkBindingTest, TextFormDecodesTheBuffer) {
    EdsdkBinding binding(kTestLibrary);
    const TextCase cases[] = {
        {1, std::string(256, 'x')},  // no NUL: all 256 bytes
        {2, "ab"},                   // stops at the first NUL
        {3,
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},  // invalid bytes and a cut sequence become U+FFFD
        {5, ""},            // failed call: empty
    };
    for (const TextCase& c : cases) {
        // Starts with old text, so the empty result for property 5 proves that a failed call
        // clears the caller's string.
        std::string text = "previous";
        const std::uint32_t result = binding.EdsGetPropertyData(nullptr, c.propertyId, 0, text);
        EXPECT_EQ(result == 0, c.propertyId != 5) << c.propertyId;
        EXPECT_EQ(text, c.expected) << c.propertyId;
    }
}

TEST(EdsdkBindingTest, TypedFormsPassTheirSizesAndReadTheValue) {
    EdsdkBinding binding(kTestLibrary);
    std::uint32_t value = 7;
    EXPECT_EQ(binding.EdsGetPropertyData(nullptr, 4, 0, value), 0U);
    EXPECT_EQ(value, 0xA1B2C3D4u);
    EXPECT_EQ(binding.EdsGetPropertyData(nullptr, 5, 0, value), EDS_ERR_PROPERTIES_UNAVAILABLE);
    EXPECT_EQ(value, 0U);  // a failed call gives zeros

    // Four different numbers, so that swapped or shifted fields would show.
    EDSDKLib::EdsRect rect{};
    EXPECT_EQ(binding.EdsGetPropertyData(nullptr, kEdsPropID_Evf_ZoomRect, 0, rect), 0U);
    EXPECT_EQ(rect.point.x, 1);
    EXPECT_EQ(rect.point.y, 2);
    EXPECT_EQ(rect.size.width, 3);
    EXPECT_EQ(rect.size.height, 4);

    EDSDKLib::EdsSize extent{};
    EXPECT_EQ(binding.EdsGetPropertyData(nullptr, kEdsPropID_Evf_CoordinateSystem, 0, extent), 0U);
    EXPECT_EQ(extent.width, 6000);
    EXPECT_EQ(extent.height, 4000);
}

TEST(EdsdkBindingTest, SetPropertyDataPassesTheSizeOverABufferAtLeastThatLong) {
    EdsdkBinding binding(kTestLibrary);
    // The test library answers (size << 16) | first data byte.
    EXPECT_EQ(binding.EdsSetPropertyData(nullptr, 0x501, 0, 4, std::uint32_t{0x12345678}), (4U << 16) | 0x78);
    // The stated size is 8 but the value has four bytes. The binding must offer a buffer of at
    // least eight, or the SDK would read past its end.
    EXPECT_EQ(binding.EdsSetPropertyData(nullptr, 0x501, 0, 8, std::uint32_t{0x01}), (8U << 16) | 0x01);
    EXPECT_EQ(binding.EdsSetPropertyData(nullptr, 0x508, 0, 8, EDSDKLib::EdsPoint{0x33, 5}),
              (8U << 16) | 0x33);
    const std::uint8_t text[] = {'a', 'b', 'c'};
    EXPECT_EQ(binding.EdsSetPropertyData(nullptr, 0x4E2, 0, 3, std::span<const std::uint8_t>(text)),
              (3U << 16) | 'a');
    // An empty text still passes an address (never null).
    EXPECT_EQ(binding.EdsSetPropertyData(nullptr, 0x4E2, 0, 0, std::span<const std::uint8_t>()), 0U);
}

TEST(EdsdkBindingTest, OutStructuresAreCopiedWithDecodedTexts) {
    EdsdkBinding binding(kTestLibrary);
    EDSDKLib::EdsDeviceInfo device;
    EXPECT_EQ(binding.EdsGetDeviceInfo(nullptr, device), 0U);
    EXPECT_EQ(device.PortName, "usb:001,004");
    // A field filled to its last byte has no NUL, so decoding has to stop at the field's size.
    EXPECT_EQ(device.DeviceDescription, std::string(256, 'd'));
    EXPECT_EQ(device.DeviceSubType, 7U);

    EDSDKLib::EdsPropertyDesc description;
    EXPECT_EQ(binding.EdsGetPropertyDesc(nullptr, 0x402, description), 0U);
    EXPECT_EQ(description.NumElements, 3);
    // The library fills element i with i times 10: index 2 holds 20 and index 127 holds 1270.
    EXPECT_EQ(description.PropDesc[2], 20);
    EXPECT_EQ(description.PropDesc[127], 1270);  // all 128 values, whatever the count says

    EDSDKLib::EdsVolumeInfo volume;
    // Old values are put in first, to show that a failed call resets the structure and does not
    // leave them standing.
    volume.VolumeLabel = "stale";
    volume.MaxCapacity = 99;
    EXPECT_EQ(binding.EdsGetVolumeInfo(nullptr, volume), EDS_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(volume.VolumeLabel, "");
    EXPECT_EQ(volume.MaxCapacity, 0U);
}

TEST(EdsdkBindingTest, FileNamesAreNulTerminatedAndANulIsRefused) {
    EdsdkBinding binding(kTestLibrary);
    EDSDKLib::EdsRef stream = nullptr;
    EXPECT_EQ(binding.EdsCreateFileStream("dir/IMG_0001.JPG", 1, 2, stream), 0U);
    ASSERT_NE(stream, nullptr);
    // The test library returns a pointer to the name it received in place of a stream, which is
    // how the test can read it back.
    EXPECT_STREQ(static_cast<const char*>(stream), "dir/IMG_0001.JPG");

    // Begins as a valid pointer, so the null below shows that a refusal resets it.
    EDSDKLib::EdsRef refused = stream;
    // The length 9 is given explicitly: built from the literal alone, the view would end at the
    // NUL after "evil" and the name would look valid.
    EXPECT_EQ(binding.EdsCreateFileStream(std::string_view("evil\0name", 9), 1, 2, refused),
              EDS_ERR_INVALID_PARAMETER);
    EXPECT_EQ(refused, nullptr);
    EXPECT_STREQ(static_cast<const char*>(stream), "dir/IMG_0001.JPG");  // the SDK never saw it
}

// Leaves the property id in the caller's context and returns the event plus one. For event 0x100
// the test sees 0x101, which proves that the handler ran and that its return value came back.
std::uint32_t RecordingHandler(std::uint32_t event, std::uint32_t propertyId, std::uint32_t,
                               void* context) noexcept {
    *static_cast<std::uint32_t*>(context) = propertyId;
    return event + 1;
}

// Only noexcept functions can be handed to the SDK, so no exception unwinds into its frames.
static_assert(std::is_convertible_v<decltype(&RecordingHandler), EDSDKLib::EdsPropertyEventHandler>);
// Since C++17 noexcept is part of a function's type, so the same signature without it does not
// convert and the mistake is caught at compile time.
static_assert(!std::is_convertible_v<std::uint32_t (*)(std::uint32_t, std::uint32_t, std::uint32_t, void*),
                                     EDSDKLib::EdsPropertyEventHandler>);
static_assert(!std::is_convertible_v<std::uint32_t (*)(std::uint32_t, void*, std::int32_t*),
                                     EDSDKLib::EdsProgressCallback>);

TEST(EdsdkBindingTest, HandlersAndTheirContextReachTheSdkAndNullRemoves) {
    EdsdkBinding binding(kTestLibrary);
    std::uint32_t seen = 0;
    EXPECT_EQ(binding.EdsSetPropertyEventHandler(nullptr, kEdsPropertyEvent_All, &RecordingHandler, &seen),
              0x101U);
    EXPECT_EQ(seen, kEdsPropID_ISOSpeed);
    // Null handler: the event goes through unchanged and nothing is called.
    EXPECT_EQ(binding.EdsSetPropertyEventHandler(nullptr, kEdsPropertyEvent_All, nullptr, &seen), 0x100U);
}

TEST(EdsdkTest, TheProcessBindingUsesTheBundlePath) {
    // The path is reported as configured, with its prefix unresolved; asking for it does not
    // require the library to exist.
    EXPECT_EQ(EDSDKLib::EDSDK::Binding().LibraryPath(),
              "@executable_path/../Frameworks/EDSDK.framework/EDSDK");
    EXPECT_EQ(&EDSDKLib::EDSDK::Binding(), &EdsdkBinding::Process());
}

TEST(NativeLibraryTest, ResolvesTheExecutableFolderAndSystemFrameworks) {
    const std::string exeDir = NativeLibrary::ExecutableDirectory().string();
    EXPECT_EQ(std::filesystem::path(exeDir), std::filesystem::canonical("/proc/self/exe").parent_path());
    EXPECT_EQ(NativeLibrary::ResolvePath("@executable_path/../Frameworks/EDSDK.framework/EDSDK"),
              exeDir + "/../Frameworks/EDSDK.framework/EDSDK");
    // System frameworks are redirected to the Frameworks folder next to the executable's folder. A
    // bare name and any other absolute path, as in the two checks below, pass through unchanged.
    EXPECT_EQ(
        NativeLibrary::ResolvePath("/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation"),
        exeDir + "/../Frameworks/CoreFoundation.framework/CoreFoundation");
    EXPECT_EQ(NativeLibrary::ResolvePath("libusb-1.0.so.0"), "libusb-1.0.so.0");
    EXPECT_EQ(NativeLibrary::ResolvePath("/usr/lib/x.so"), "/usr/lib/x.so");
}

struct SanitizeCase {
    std::string input;
    std::string expected;
};

TEST(SdkTextTest, InvalidUtf8BecomesReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    // The number of replacement characters follows how far a sequence was valid. E2 82 is a good
    // beginning that breaks off, so it gives one. In ED A0 80 the second byte may not follow the
    // first, so each of the three bytes is replaced by itself.
    const SanitizeCase cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7"},
        {"\xFF", r},
        {"\xC0\xAF", r + r},          // overlong
        {"\xED\xA0\x80", r + r + r},  // surrogate
        {"\xE2\x82", r},              // cut at the end: one maximal subpart
        {"\xE2\x82x", r + "x"},
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\x80\x80", r + r},
    };
    for (const SanitizeCase& c : cases) {
        EXPECT_EQ(SdkText::SanitizeUtf8(c.input), c.expected);
    }
}

TEST(SdkTextTest, FixedFieldsAndPassedInTexts) {
    // Without a terminator in the array, the size is the only thing that stops the decoder.
    const char noNul[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(SdkText::DecodeField(noNul, sizeof(noNul)), "abcd");
    const char early[4] = {'a', '\0', 'c', 'd'};
    EXPECT_EQ(SdkText::DecodeField(early, sizeof(early)), "a");
    EXPECT_EQ(SdkText::DecodeField(early, 0), "");

    const auto encoded = SdkText::EncodeNulTerminated("x.jpg");
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(std::string(encoded->data()), "x.jpg");
    // Five characters and the closing NUL.
    EXPECT_EQ(encoded->size(), 6U);
    // An embedded NUL would cut the name short for a C function, so no buffer is returned at all.
    EXPECT_FALSE(SdkText::EncodeNulTerminated(std::string_view("a\0b", 3)).has_value());
}

}  // namespace
}  // namespace EDSDKLib
