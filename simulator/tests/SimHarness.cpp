/*
 * Loads the simulator library once per process and gives tests a fixture that drives it through
 * function pointers looked up by name. A test starts with StartWith, takes cameras from
 * OpenCamera, which also hooks the callbacks up to the fixture's recorder, and calls Pump to run
 * event delivery. The callbacks append to the recorder, which tests then query by kind and event.
 * TearDown undoes all of this, but only if StartWith got through initialisation.
 */
#include "simulator/tests/SimHarness.hpp"

#include <cstring>
#include <stdexcept>

namespace Lumiq::Sim {
namespace {

// Set only while Pump is inside EdsGetEvent. Being thread-local, it stays false for a callback
// that arrives on another thread during the pump, so such an event is recorded as outside.
thread_local bool tlsInsideGetEvent = false;

// The context must be the Recorder given at registration, and it must outlive the registration.
// This handler and the two below append without a lock.
EdsError OnProperty(EdsPropertyEvent event, EdsPropertyID prop, uint32_t param, void* context) {
    static_cast<Recorder*>(context)->events.push_back({1, event, prop, param, nullptr, tlsInsideGetEvent});
    return EDS_ERR_OK;
}
EdsError OnObject(EdsObjectEvent event, EdsRef ref, void* context) {
    static_cast<Recorder*>(context)->events.push_back({2, event, 0, 0, ref, tlsInsideGetEvent});
    return EDS_ERR_OK;
}
EdsError OnState(EdsStateEvent event, uint32_t param, void* context) {
    static_cast<Recorder*>(context)->events.push_back({4, event, 0, param, nullptr, tlsInsideGetEvent});
    return EDS_ERR_OK;
}

// Fails at load time with the export's name, so a missing function shows up here and not as a null
// call inside some test.
template <typename T>
void Resolve(void* handle, T& fn, const char* name) {
    fn = reinterpret_cast<T>(::dlsym(handle, name));
    if (fn == nullptr) {
        throw std::runtime_error(std::string("missing export ") + name);
    }
}

}  // namespace

const char* LibraryPath() {
    return LUMIQ_SIM_LIBRARY;
}

// The static initialiser runs once even with concurrent callers. If it throws, the static stays
// uninitialised and the next call tries again.
Sdk& Lib() {
    static Sdk* sdk = [] {
        auto* s = new Sdk();
        // RTLD_NOW makes unresolved symbols fail here instead of at a later call, and RTLD_LOCAL
        // keeps the exports out of global lookup, so they are reached through dlsym.
        s->handle = ::dlopen(LibraryPath(), RTLD_NOW | RTLD_LOCAL);
        if (s->handle == nullptr) {
            throw std::runtime_error(std::string("dlopen failed: ") + ::dlerror());
        }
// One name serves as both member and export string, so this list must match the SIM_FN list in the
// header. A member left out here would stay null.
#define SIM_RESOLVE(name) Resolve(s->handle, s->name, #name);
        SIM_RESOLVE(EdsInitializeSDK)
        SIM_RESOLVE(EdsTerminateSDK)
        SIM_RESOLVE(EdsGetEvent)
        SIM_RESOLVE(EdsRetain)
        SIM_RESOLVE(EdsRelease)
        SIM_RESOLVE(EdsGetCameraList)
        SIM_RESOLVE(EdsGetChildCount)
        SIM_RESOLVE(EdsGetChildAtIndex)
        SIM_RESOLVE(EdsGetDeviceInfo)
        SIM_RESOLVE(EdsOpenSession)
        SIM_RESOLVE(EdsCloseSession)
        SIM_RESOLVE(EdsSendCommand)
        SIM_RESOLVE(EdsSetCapacity)
        SIM_RESOLVE(EdsGetPropertySize)
        SIM_RESOLVE(EdsGetPropertyData)
        SIM_RESOLVE(EdsSetPropertyData)
        SIM_RESOLVE(EdsGetPropertyDesc)
        SIM_RESOLVE(EdsGetVolumeInfo)
        SIM_RESOLVE(EdsFormatVolume)
        SIM_RESOLVE(EdsGetDirectoryItemInfo)
        SIM_RESOLVE(EdsDeleteDirectoryItem)
        SIM_RESOLVE(EdsDownload)
        SIM_RESOLVE(EdsDownloadCancel)
        SIM_RESOLVE(EdsDownloadComplete)
        SIM_RESOLVE(EdsCreateFileStream)
        SIM_RESOLVE(EdsSeek)
        SIM_RESOLVE(EdsSetProgressCallback)
        SIM_RESOLVE(EdsSetPropertyEventHandler)
        SIM_RESOLVE(EdsSetObjectEventHandler)
        SIM_RESOLVE(EdsSetCameraStateEventHandler)
        SIM_RESOLVE(EdsCreateEvfImageRef)
        SIM_RESOLVE(EdsDownloadEvfImage)
        SIM_RESOLVE(EdsSimLoadScenario)
        SIM_RESOLVE(EdsSimControl)
        SIM_RESOLVE(EdsSimViolationCount)
        SIM_RESOLVE(EdsSimLastViolation)
        SIM_RESOLVE(EdsSimLiveObjectCount)
        SIM_RESOLVE(EdsSimHeldCallCount)
        SIM_RESOLVE(EdsSimReadContent)
#undef SIM_RESOLVE
        return s;
    }();
    return *sdk;
}

int Recorder::count(int kind, std::uint32_t event) const {
    int n = 0;
    for (const auto& e : events) {
        n += (e.kind == kind && e.event == event) ? 1 : 0;
    }
    return n;
}

// Keeps arrival order and duplicates. The recorder never releases these references, so a test that
// wants the counts balanced must do it.
std::vector<EdsRef> Recorder::Refs(std::uint32_t event) const {
    std::vector<EdsRef> refs;
    for (const auto& e : events) {
        if (e.kind == 2 && e.event == event) {
            refs.push_back(e.ref);
        }
    }
    return refs;
}

// The scenario goes in before initialisation because loading is refused once the SDK is
// initialised. A failed ASSERT returns from this helper only, leaving started_ false.
void SimTest::StartWith(const std::string& scenarioJson) {
    ASSERT_EQ(sdk.EdsSimLoadScenario(scenarioJson.empty() ? nullptr : scenarioJson.c_str()), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsInitializeSDK(), EDS_ERR_OK);
    started_ = true;
}

void SimTest::TearDown() {
    if (!started_) {
        return;
    }
    // Handlers are cleared before the camera goes, since they point at this fixture's recorder.
    // The release loop also drops extra references a test left behind, ending at zero or at the
    // invalid count.
    for (auto cam : cameras_) {
        sdk.EdsCloseSession(cam);
        sdk.EdsSetPropertyEventHandler(cam, kEdsPropertyEvent_All, nullptr, nullptr);
        sdk.EdsSetObjectEventHandler(cam, kEdsObjectEvent_All, nullptr, nullptr);
        sdk.EdsSetCameraStateEventHandler(cam, kEdsStateEvent_All, nullptr, nullptr);
        for (uint32_t c = sdk.EdsRelease(cam); c != 0 && c != kEdsRefCount_Invalid; c = sdk.EdsRelease(cam)) {
        }
    }
    if (list_ != nullptr) {
        sdk.EdsRelease(list_);
    }
    sdk.EdsTerminateSDK();
}

void SimTest::Pump() {
    tlsInsideGetEvent = true;
    sdk.EdsGetEvent();
    tlsInsideGetEvent = false;
}

void SimTest::Control(const std::string& json) {
    ASSERT_EQ(sdk.EdsSimControl(json.c_str()), EDS_ERR_OK) << json;
}

void SimTest::RegisterHandlers(EdsRef camera) {
    ASSERT_EQ(sdk.EdsSetPropertyEventHandler(camera, kEdsPropertyEvent_All, OnProperty, &recorder),
              EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsSetObjectEventHandler(camera, kEdsObjectEvent_All, OnObject, &recorder), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsSetCameraStateEventHandler(camera, kEdsStateEvent_All, OnState, &recorder), EDS_ERR_OK);
}

// The list is fetched once and reused by later calls. The camera's reference belongs to cameras_
// and is dropped in TearDown, so callers need not release it. EXPECT is used because ASSERT cannot
// return from a non-void function.
EdsRef SimTest::OpenCamera(int index, bool openSession) {
    if (list_ == nullptr) {
        EXPECT_EQ(sdk.EdsGetCameraList(&list_), EDS_ERR_OK);
    }
    EdsRef cam = nullptr;
    EXPECT_EQ(sdk.EdsGetChildAtIndex(list_, index, &cam), EDS_ERR_OK);
    cameras_.push_back(cam);
    RegisterHandlers(cam);
    if (openSession) {
        EXPECT_EQ(sdk.EdsOpenSession(cam), EDS_ERR_OK);
    }
    return cam;
}

void SimTest::CloseCamera(EdsRef camera) {
    EXPECT_EQ(sdk.EdsCloseSession(camera), EDS_ERR_OK);
}

EdsRef SimTest::Child(EdsRef parent, int index) {
    EdsRef child = nullptr;
    EXPECT_EQ(sdk.EdsGetChildAtIndex(parent, index, &child), EDS_ERR_OK);
    return child;
}

// Follows the first child at each level, then compares names exactly. Items that do not match are
// released on the way; the match keeps its reference, which the caller must release. Returns null
// if no name matches.
EdsRef SimTest::FindFile(EdsRef camera, const std::string& name) {
    EdsRef volume = Child(camera, 0);
    EdsRef dcim = Child(volume, 0);
    EdsRef folder = Child(dcim, 0);
    EdsRef found = nullptr;
    int32_t n = 0;
    EXPECT_EQ(sdk.EdsGetChildCount(folder, &n), EDS_ERR_OK);
    for (int i = 0; i < n && found == nullptr; ++i) {
        EdsRef item = Child(folder, i);
        EdsDirectoryItemInfo info{};
        EXPECT_EQ(sdk.EdsGetDirectoryItemInfo(item, &info), EDS_ERR_OK);
        if (name == info.szFileName) {
            found = item;
        } else {
            sdk.EdsRelease(item);
        }
    }
    sdk.EdsRelease(folder);
    sdk.EdsRelease(dcim);
    sdk.EdsRelease(volume);
    return found;
}

}  // namespace Lumiq::Sim
