// Event delivery: only inside EdsGetEvent, only when due, nothing after the handlers are cleared.
#include "simulator/tests/SimHarness.hpp"

namespace Lumiq::Sim {
namespace {

// Checks when and where events arrive, using a manual clock so that every due time is exact.
// Actions and commands only queue events; a callback runs when the clock has reached the event's
// time and Pump calls EdsGetEvent. The recorder stores what arrives, and tests that look at a
// later action first drain the burst that follows opening a session and clear the recorder. The
// last test swaps the recorder's property handler for one that calls back into the SDK.
class EventTest : public SimTest {};

// Three properties are announced after the open, 10 ms apart, and a shot takes 50 ms. The tests'
// advances are chosen to fit these numbers.
constexpr const char* kManualClock = R"({"clock":"manual","models":{"A":{
  "open_burst":{"ids":["0x402","0x406","0x0100046E"],"spacing_ms":10},
  "power_zoom":{"min":0,"max":100},
  "shutter":{"capture_ms":50,"af_ms":20}}}})";

TEST_F(EventTest, OpenBurstIsDeliveredInsideGetEventAsItBecomesDue) {
    StartWith(kManualClock);
    OpenCamera();
    EXPECT_TRUE(recorder.events.empty()) << "no callback may run inside EdsOpenSession";
    Pump();
    EXPECT_TRUE(recorder.events.empty()) << "nothing is due at the open itself";
    // The first burst entry is due after 1 ms, so this shows one property alone before the others
    // follow.
    Control(R"({"action":"advance_clock","ms":1})");
    Pump();
    ASSERT_EQ(recorder.count(1, kEdsPropertyEvent_PropertyChanged), 1);
    EXPECT_EQ(recorder.events[0].prop, static_cast<uint32_t>(kEdsPropID_ISOSpeed));
    EXPECT_EQ(recorder.count(1, kEdsPropertyEvent_PropertyDescChanged), 1);  // ISO has a desc list
    // At 31 ms in total the two remaining entries, spaced 10 ms apart, are due as well. The last
    // one brings a state event along with its property event.
    Control(R"({"action":"advance_clock","ms":30})");
    Pump();
    EXPECT_EQ(recorder.count(1, kEdsPropertyEvent_PropertyChanged), 3);
    EXPECT_EQ(recorder.events.back().kind, 4);
    EXPECT_EQ(recorder.events.back().event, static_cast<uint32_t>(kEdsStateEvent_PowerZoomInfoChanged));
    EXPECT_EQ(recorder.events.back().param, 1u);
    for (const auto& e : recorder.events) {
        EXPECT_TRUE(e.insideGetEvent);
    }
}

TEST_F(EventTest, ClearedHandlersReceiveNothingAndQueuedEventsAreDropped) {
    StartWith(kManualClock);
    EdsRef cam = OpenCamera();
    // 100 ms is well past the end of the burst, so whatever is recorded after the clear belongs to
    // the actions below.
    Control(R"({"action":"advance_clock","ms":100})");
    Pump();
    recorder.events.clear();
    // This command and the next two control lines give each of the three handlers something to
    // receive: an object, a property and a state event.
    ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_TakePicture, 0), EDS_ERR_OK);
    Control(R"({"action":"set_property","prop":"0x8","value":50})");
    Control(R"({"action":"state_event","event":"0x305","param":0})");
    ASSERT_EQ(sdk.EdsSetPropertyEventHandler(cam, kEdsPropertyEvent_All, nullptr, nullptr), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsSetObjectEventHandler(cam, kEdsObjectEvent_All, nullptr, nullptr), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsSetCameraStateEventHandler(cam, kEdsStateEvent_All, nullptr, nullptr), EDS_ERR_OK);
    // Counted while the shot is still pending. The shot's 50 ms pass within the advance below, so
    // a reference created for the undelivered object event would raise the count.
    const int32_t live = sdk.EdsSimLiveObjectCount();
    Control(R"({"action":"advance_clock","ms":1000})");
    Pump();
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(sdk.EdsSimLiveObjectCount(), live) << "a dropped object event leaves no reference behind";
}

TEST_F(EventTest, ShotIsAnnouncedAfterTheCaptureLatencyByTheSaveTarget) {
    // SaveTo Camera gives 0x204 with a card item; Host gives 0x208 with a transfer item; Both
    // gives one 0x208 per file for a file that is also on the card.
    struct Case {
        uint32_t saveTo;
        uint32_t event;
        int filesOnCardAfter;
    };
    const Case cases[] = {{kEdsSaveTo_Camera, kEdsObjectEvent_DirItemCreated, 1},
                          {kEdsSaveTo_Host, kEdsObjectEvent_DirItemRequestTransfer, 0},
                          {kEdsSaveTo_Both, kEdsObjectEvent_DirItemRequestTransfer, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saveTo);
        StartWith(kManualClock);
        EdsRef cam = OpenCamera();
        ASSERT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_SaveTo, 0, 4, &c.saveTo), EDS_ERR_OK);
        // Lets the open burst pass, so that exactly one event remains to be seen after the shot.
        Control(R"({"action":"advance_clock","ms":100})");
        Pump();
        recorder.events.clear();
        ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_TakePicture, 0), EDS_ERR_OK);
        // 49 ms and then 1 ms pin the announcement to the 50 ms latency.
        Control(R"({"action":"advance_clock","ms":49})");
        Pump();
        EXPECT_EQ(recorder.count(2, c.event), 0);
        Control(R"({"action":"advance_clock","ms":1})");
        Pump();
        ASSERT_EQ(recorder.count(2, c.event), 1);
        EXPECT_EQ(recorder.events.size(), 1u);
        EdsRef item = recorder.Refs(c.event)[0];
        EdsDirectoryItemInfo info{};
        ASSERT_EQ(sdk.EdsGetDirectoryItemInfo(item, &info), EDS_ERR_OK);
        // The number starts at 0001 in each round because every StartWith builds a new world.
        EXPECT_STREQ(info.szFileName, "IMG_0001.JPG");
        EXPECT_GT(info.size, 0u);
        EXPECT_EQ(info.isFolder, 0);
        EdsRef onCard = FindFile(cam, "IMG_0001.JPG");
        EXPECT_EQ(onCard != nullptr ? 1 : 0, c.filesOnCardAfter);
        if (onCard != nullptr) {
            EXPECT_EQ(onCard, item) << "the card file and the announced item are one object";
            // FindFile returned a reference of its own. It has to go back here, or the release of
            // item below would not reach zero.
            sdk.EdsRelease(onCard);
        }
        // Cancelling first settles the transfer, since releasing an unfinished transfer item
        // counts as a violation.
        EXPECT_EQ(sdk.EdsDownloadCancel(item), EDS_ERR_OK);
        EXPECT_EQ(sdk.EdsRelease(item), 0u);
        // Each round needs a fresh SDK, so the fixture is torn down by hand and its fields are
        // reset. GoogleTest calls TearDown once more after the body, and it must then find nothing
        // left from the last round.
        TearDown();
        started_ = false;
        cameras_.clear();
        list_ = nullptr;
        recorder.events.clear();
    }
}

// Releases the list if the nested call delivers one, so the breach leaves no object behind. The
// context is the fixture's sdk.
EdsError CallsBackIntoTheSdk(EdsPropertyEvent, EdsPropertyID, uint32_t, void* context) {
    auto* sdk = static_cast<Sdk*>(context);
    EdsRef list = nullptr;
    if (sdk->EdsGetCameraList(&list) == EDS_ERR_OK) {
        sdk->EdsRelease(list);
    }
    return EDS_ERR_OK;
}

TEST_F(EventTest, CallFromInsideACallbackIsAViolation) {
    StartWith(kManualClock);
    EdsRef cam = OpenCamera();
    ASSERT_EQ(sdk.EdsSetPropertyEventHandler(cam, kEdsPropertyEvent_All, CallsBackIntoTheSdk, &sdk),
              EDS_ERR_OK);
    const auto before = sdk.EdsSimViolationCount();
    Control(R"({"action":"advance_clock","ms":1})");
    Pump();
    // The callback may make two SDK calls, so the test asks for an increase and not for exactly
    // one.
    EXPECT_GT(sdk.EdsSimViolationCount(), before);
    char text[256];
    sdk.EdsSimLastViolation(text, sizeof(text));
    EXPECT_NE(std::string(text).find("inside a callback"), std::string::npos) << text;
}

}  // namespace
}  // namespace Lumiq::Sim
