/*
 * These simulator tests drive the opening, closing and keep-alive of a camera session against a
 * simulated EDSDK. A test builds a rig from JSON fragments, one describing the camera and one
 * listing faults to inject, runs the session operation, then compares the returned result, the
 * camera item's state, the captured log and the recorded SDK calls. The cases follow the open
 * through handler registration, hidden property enabling, the session open, the SaveTo write and
 * the host capacity. They also cover retries, cancellation and a camera cleared halfway. SDK calls
 * a test makes itself go through the harness queue, as the operation's own calls do.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "camera/Canon/Events/CanonEventContextRegistry.hpp"
#include "camera/Canon/Events/Pending/CanonObjectPendingEvent.hpp"
#include "camera/Canon/Operations/Impl/CanonInternalPropertyOperation.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/testing/SessionSimRig.hpp"
#include "camera/testing/StepHookQueue.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/EDSDKLib/EDSDK.hpp"

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

using Canon::Operations::Impl::CanonInternalPropertyOperation;
using Canon::Operations::Impl::CanonSessionPauses;
using Canon::State::CameraListItemExtensions;
using Canon::Testing::CameraSimHarness;
using Canon::Testing::SessionSimRig;
using Canon::Testing::StepHookQueue;
using CameraState = Canon::State::CameraListItem::CameraStateType;
using namespace std::chrono_literals;

// Matched by position with kHidden: entry i is the code expected as the param of the write that
// enables property i, so the two arrays must keep the same length and order.
constexpr SessionSimRig::Codes kCodes = {0x5A17C0D1, 0x5A17C0D2, 0x5A17C0D3,
                                         0x5A17C0D4, 0x5A17C0D5, 0x5A17C0D6};
// The order matters, since the open test expects the enabling writes to arrive in exactly this
// sequence.
constexpr std::uint32_t kHidden[] = {kEdsPropID_FixedMovie,          kEdsPropID_ContinuousAfMode,
                                     kEdsPropID_Evf_ViewType,        kEdsPropID_MovieServoAf,
                                     kEdsPropID_AutoPowerOffSetting, kEdsPropID_TempStatus};

// The rig takes its faults as a JSON array, so a single fault object is wrapped in brackets. Tests
// without faults pass "[]" or leave the argument out.
std::string Fault(const std::string& body) {
    return "[" + body + "]";
}

// Reduces call log lines to their function names and keeps the order. Each line must carry an fn
// field, because the search result is used unchecked.
std::vector<std::string> Names(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const auto& line : lines) {
        const auto at = line.find("\"fn\":\"");
        // The marker is 6 characters long, so the name starts at at + 6 and runs to the next
        // quote. With the marker at 0 and the name EdsOpenSession, the closing quote is at 20 and
        // the length is 20 - 0 - 6 = 14.
        names.push_back(line.substr(at + 6, line.find('"', at + 6) - at - 6));
    }
    return names;
}

// Checks the whole successful open: the order of calls before the session, the values written
// after it, the resulting camera state, and that the access codes stay out of the logs and the
// result message.
TEST(CanonSessionOperationSimTest, OpenEnablesHiddenPropertiesWithTheConfiguredCodesBeforeTheSession) {
    std::string codes;
    for (std::size_t i = 0; i < 6; ++i) {
        // Property IDs are written as quoted hex keys and codes as plain decimal numbers, because
        // JSON has no hex literals. The separator is left out for i == 0 so that the object has no
        // leading comma.
        codes += fmt::format("{}\"0x{:08X}\": {}", i == 0 ? "" : ", ", kHidden[i], kCodes[i]);
    }
    // The same codes go in twice: in the JSON for the simulated camera, and as kCodes for the
    // operation under test. The enabling writes succeed when the two sides agree.
    SessionSimRig rig(R"("hidden_require_enable": true, "hidden_access_codes": {)" + codes + "}", "[]",
                      CameraSimHarness::ShortSessionPauses(), kCodes);
    const auto opened = rig.Open();
    ASSERT_TRUE(opened.IsSuccess()) << opened.Message();

    const auto calls = Names(rig.Calls());
    const auto session = std::find(calls.begin(), calls.end(), "EdsOpenSession");
    ASSERT_NE(session, calls.end());
    const std::vector<std::string> before(calls.begin(), session);
    // The nine calls right before the session open are 3 handler registrations followed by 6
    // enabling writes. Whatever the start-up calls before them are, they are cut off, so changes
    // there don't affect this check.
    EXPECT_EQ(std::vector<std::string>(before.end() - 9, before.end()),
              (std::vector<std::string>{"EdsSetPropertyEventHandler", "EdsSetObjectEventHandler",
                                        "EdsSetCameraStateEventHandler", "EdsSetPropertyData",
                                        "EdsSetPropertyData", "EdsSetPropertyData", "EdsSetPropertyData",
                                        "EdsSetPropertyData", "EdsSetPropertyData"}));
    // Enabling goes through one property ID, with the hidden property as the value and its code as
    // the param. Filtering on that ID separates these writes from the SaveTo and power-off writes,
    // which use the same SDK function.
    const auto enables = rig.CallsWith("EdsSetPropertyData", "prop", kEdsPropID_HiddenPropertyEnable);
    ASSERT_EQ(enables.size(), 6U);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(SessionSimRig::Arg(enables[i], "value"), kHidden[i]);
        EXPECT_EQ(SessionSimRig::Arg(enables[i], "param"), kCodes[i]);
        EXPECT_NE(enables[i].find("\"error\":\"EDS_ERR_OK\""), std::string::npos) << enables[i];
    }
    const auto saveTo = rig.CallsWith("EdsSetPropertyData", "prop", kEdsPropID_SaveTo);
    ASSERT_EQ(saveTo.size(), 1U);
    EXPECT_EQ(SessionSimRig::Arg(saveTo[0], "value"), 2U);
    // The filter matches writes to the setting itself. The enabling write for the same property
    // carries its ID as the value, not as prop, so it isn't counted here and the expected size
    // stays 1.
    const auto powerOff = rig.CallsWith("EdsSetPropertyData", "prop", kEdsPropID_AutoPowerOffSetting);
    ASSERT_EQ(powerOff.size(), 1U);
    EXPECT_EQ(SessionSimRig::Arg(powerOff[0], "value"), 0U);
    const std::string id = CameraListItemExtensions::GetId(*rig.Camera());
    EXPECT_EQ(rig.Logged("Auto power-off disabled for camera " + id), 1U);
    const auto capacity = rig.Calls("EdsSetCapacity");
    ASSERT_EQ(capacity.size(), 1U);
    EXPECT_EQ(SessionSimRig::Arg(capacity[0], "free_clusters"), 0x7FFFFFFFU);
    EXPECT_EQ(SessionSimRig::Arg(capacity[0], "bytes_per_sector"), 0x1000U);
    EXPECT_EQ(SessionSimRig::Arg(capacity[0], "reset"), 1U);
    EXPECT_EQ(rig.Camera()->CameraBodyIdentification(), "SIM0");
    EXPECT_EQ(rig.Camera()->CameraState(), CameraState::Opened);
    EXPECT_TRUE(rig.Camera()->EventContextHandle().has_value());

    // This second operation shares the harness queue and log factory, so whatever it logs is also
    // covered by the scan for codes below. The read shows that a hidden property is usable after
    // the open.
    CanonInternalPropertyOperation properties(rig.harness->queue, rig.harness->log.Factory());
    const auto fixedMovie = properties.GetPropertyDataInternalAsync(rig.Camera(), kEdsPropID_FixedMovie,
                                                                    "FixedMovie", rig.harness->Bound());
    EXPECT_TRUE(fixedMovie.IsSuccess()) << fixedMovie.Message();

    std::vector<std::string> texts = rig.harness->log.Messages();
    texts.push_back(opened.Message());
    for (const std::uint32_t code : kCodes) {
        // Each code is searched for in decimal, upper-case hex and lower-case hex. The hex forms
        // carry no 0x, so a prefixed or an unprefixed spelling in a message is found alike.
        for (const std::string& form :
             {std::to_string(code), fmt::format("{:X}", code), fmt::format("{:x}", code)}) {
            for (const std::string& text : texts) {
                EXPECT_EQ(text.find(form), std::string::npos) << text;
            }
        }
    }
    // The trace still names the enabled property and its outcome, so leaving the code out does not
    // cost the diagnostic.
    EXPECT_NE(opened.Message().find("EdsSetPropertyData(FixedMovie) propId: 0x01000000 OK"),
              std::string::npos)
        << opened.Message();
}

// Only the first session open is made to fail, so attempt 1 is busy and attempt 2 succeeds. The
// failed attempt shows up in the log but not in the returned message.
TEST(CanonSessionOperationSimTest, BusySessionOpenIsRetriedOnceWithTheDaemonStoppedAndOnlyTheLastTraceKept) {
    SessionSimRig rig("", Fault(R"({"fn": "EdsOpenSession", "calls": [1], "error": "EDS_ERR_DEVICE_BUSY"})"));
    // Taken before the open, because the rig's own start may already have stopped the daemon. The
    // test then checks the difference rather than a total.
    const auto daemonStopsBefore = rig.harness->DaemonStops().size();
    const auto opened = rig.Open();
    ASSERT_TRUE(opened.IsSuccess()) << opened.Message();
    const std::string id = CameraListItemExtensions::GetId(*rig.Camera());
    EXPECT_EQ(
        rig.Logged("Camera " + id +
                   " could not be opened (EDS_ERR_DEVICE_BUSY). Attempt 1 of 3. Retrying after delay..."),
        1U);
    EXPECT_EQ(rig.harness->DaemonStops().size(), daemonStopsBefore + 1);
    EXPECT_EQ(rig.Calls("EdsOpenSession").size(), 2U);
    const std::string trace = "EdsOpenSession " + id;
    EXPECT_NE(opened.Message().find(trace + " OK"), std::string::npos);
    // Had the traces of both attempts been joined, the message would also hold the busy error of
    // the first one, even though the open succeeded.
    EXPECT_EQ(opened.Message().find(trace + " Error"), std::string::npos) << opened.Message();
}

TEST(CanonSessionOperationSimTest,
     DeviceNotFoundFailsAfterThreeAttemptsWithoutStoppingTheDaemonAndKeepsTheContext) {
    // The fault names no call number or repeat count, so it hits every session open, including
    // those of the second Open below.
    SessionSimRig rig("", Fault(R"({"fn": "EdsOpenSession", "error": "EDS_ERR_DEVICE_NOT_FOUND"})"));
    const auto daemonStopsBefore = rig.harness->DaemonStops().size();
    const auto opened = rig.Open();
    EXPECT_FALSE(opened.IsSuccess());
    EXPECT_EQ(opened.EdsError(), EDS_ERR_DEVICE_NOT_FOUND);
    // Device not found is retried like busy, up to the limit of 3, but unlike busy it leaves the
    // daemon alone.
    EXPECT_EQ(rig.Calls("EdsOpenSession").size(), 3U);
    EXPECT_EQ(rig.harness->DaemonStops().size(), daemonStopsBefore);
    EXPECT_NE(rig.Camera()->CameraState(), CameraState::Opened);
    const std::string id = CameraListItemExtensions::GetId(*rig.Camera());
    for (int attempt : {1, 2}) {
        EXPECT_EQ(rig.Logged(fmt::format(
                      "Camera {} could not be opened (EDS_ERR_DEVICE_NOT_FOUND). Attempt {} of 3. "
                      "Retrying after delay...",
                      id, attempt)),
                  1U);
    }
    // The event context survives a failed session open. Its handle is kept here to compare it with
    // the one in use after the second attempt.
    const auto context = rig.Camera()->EventContextHandle();
    ASSERT_TRUE(context.has_value());
    // One registration for three session opens shows that the handlers are set before the retry
    // loop and not again on each attempt.
    EXPECT_TRUE(rig.Calls("EdsSetPropertyEventHandler").size() == 1U);

    // This open meets the same fault, so its result is ignored. What counts is that it finds the
    // existing context and registers the handlers with that one instead of creating another.
    rig.Open();
    EXPECT_EQ(rig.Logged("Camera event handler is already set for camera " + id +
                         ". Re-registering the handlers with the live context."),
              1U);
    EXPECT_EQ(rig.Camera()->EventContextHandle(), context);
}

// Counterpart to the two retry tests: an internal error, code 2, ends the open after a single
// call, so the retry depends on the error code.
TEST(CanonSessionOperationSimTest, NonTransientOpenErrorMakesOneAttempt) {
    SessionSimRig rig("", Fault(R"({"fn": "EdsOpenSession", "error": "EDS_ERR_INTERNAL_ERROR"})"));
    const auto opened = rig.Open();
    EXPECT_FALSE(opened.IsSuccess());
    EXPECT_EQ(opened.EdsError(), 2U);
    EXPECT_EQ(rig.Calls("EdsOpenSession").size(), 1U);
}

// The SaveTo write has a retry loop of its own, with 50 attempts. Three busy answers use up
// attempts 1 to 3 and the fourth write succeeds. A real shot then confirms that the camera offers
// its file to the host.
TEST(CanonSessionOperationSimTest, SaveTargetBusyThreeTimesIsRetriedAndShotsGoToTheHost) {
    SessionSimRig rig("", Fault(R"({"fn": "EdsSetPropertyData", "args": {"prop": "0xB"}, "times": 3,
                                    "error": "EDS_ERR_DEVICE_BUSY"})"));
    const auto opened = rig.Open();
    ASSERT_TRUE(opened.IsSuccess()) << opened.Message();
    const std::string id = CameraListItemExtensions::GetId(*rig.Camera());
    for (int attempt = 1; attempt <= 3; ++attempt) {
        EXPECT_EQ(
            rig.Logged(fmt::format("Camera {} is busy when setting SaveToHost property. Attempt {} of 50. "
                                   "Retrying after delay...",
                                   id, attempt)),
            1U);
    }
    // Sends command 0, take picture, straight through the SDK, so that the shot does not depend on
    // the shutter operation.
    ASSERT_TRUE(rig.harness->RunQueued([camera = rig.Camera()] {
        return EDSDKLib::EDSDK::EdsSendCommand(camera->CameraReference(), 0, 0) == 0;
    }));
    const Canon::Events::Pending::CanonObjectPendingEvent* object = nullptr;
    // Keeps the event alive after the loop: object is a plain pointer into it, so it is valid only
    // while posted holds the event.
    std::shared_ptr<const Canon::Events::Pending::ICanonPendingEvent> posted;
    // Events of other types fail the cast and leave object null, so they are skipped. Each read is
    // bounded, so a transfer request that does not come fails the assertion instead of hanging the
    // test.
    while (object == nullptr) {  // the opening burst's property events come first
        const auto next =
            rig.harness->pendingEvents->TryReadFor(CameraSimHarness::kBound, rig.harness->Bound());
        ASSERT_TRUE(next.has_value());
        posted = *next;
        object = dynamic_cast<const Canon::Events::Pending::CanonObjectPendingEvent*>(posted.get());
    }
    EXPECT_EQ(object->EventArgs().EventCode(), kEdsObjectEvent_DirItemRequestTransfer);
    const EDSDKLib::EdsRef reference = object->ObjectRef();
    // The file is not wanted, so its transfer is cancelled before the reference is released. The
    // order matters, because the cancel still needs a live reference.
    rig.harness->RunQueued([reference] {
        EDSDKLib::EDSDK::EdsDownloadCancel(reference);
        return EDSDKLib::EDSDK::EdsRelease(reference) == 0;
    });
    // The reference was released by hand above, so the store must stop tracking it.
    rig.harness->store->UntrackEventObjectRef(reference);
}

// The 60 busy answers outnumber the 50 attempts, so the write cannot succeed. Since the session is
// open by then, the failure has to undo it: close the session, withdraw the handlers and drop the
// context.
TEST(CanonSessionOperationSimTest, SaveTargetBusyForEveryAttemptClosesTheSessionAgain) {
    SessionSimRig rig("", Fault(R"({"fn": "EdsSetPropertyData", "args": {"prop": "0xB"}, "times": 60,
                                    "error": "EDS_ERR_DEVICE_BUSY"})"));
    const auto opened = rig.Open();
    EXPECT_FALSE(opened.IsSuccess());
    const std::string id = CameraListItemExtensions::GetId(*rig.Camera());
    const auto messages = rig.harness->log.Messages();
    EXPECT_EQ(std::count_if(
                  messages.begin(), messages.end(),
                  [](const std::string& m) { return m.find("is busy when setting SaveToHost") != m.npos; }),
              50);
    EXPECT_EQ(rig.CallsWith("EdsSetPropertyData", "prop", kEdsPropID_SaveTo).size(), 50U);
    const std::string closed = "EdsCloseSession " + id + " OK";
    // Guards the subtraction below, which would wrap around if the message were shorter than the
    // expected ending. The close trace must come last, after the traces of the failed writes.
    ASSERT_GE(opened.Message().size(), closed.size());
    EXPECT_EQ(opened.Message().substr(opened.Message().size() - closed.size()), closed) << opened.Message();
    EXPECT_EQ(rig.Camera()->CameraState(), CameraState::Closed);
    // Differs from a failed session open, where the context stays: here a session existed and was
    // closed, which also retires the context.
    EXPECT_FALSE(rig.Camera()->EventContextHandle().has_value());
    // A set value of 0 marks a call that removes the handler, so this counts withdrawals and
    // leaves out the registration made earlier.
    EXPECT_EQ(rig.CallsWith("EdsSetPropertyEventHandler", "set", 0).size(), 1U);
}

// The setting is offered with the values 60 and 120 but not 0. The open must then skip the write,
// list the available values in a warning and still succeed.
TEST(CanonSessionOperationSimTest, AutoPowerOffWithoutZeroIsWarnedAboutAndNotWritten) {
    SessionSimRig rig(R"("properties": {"0x0100045E": {"type": "UInt32", "value": 60, "desc": [60, 120]}})");
    const auto opened = rig.Open();
    ASSERT_TRUE(opened.IsSuccess()) << opened.Message();
    EXPECT_TRUE(rig.CallsWith("EdsSetPropertyData", "prop", kEdsPropID_AutoPowerOffSetting).empty());
    const std::string id = CameraListItemExtensions::GetId(*rig.Camera());
    EXPECT_EQ(
        rig.Logged(
            "AutoPowerOffSetting property does not contain value 0 (Auto power-off Disable) for camera " +
            id + ". Available values: 60, 120"),
        1U);
}

// Gives the body ID an integer type where text is expected. The mismatch is logged, but the open
// goes on to read the property as text, and the outcome of that read is what ends up in the trace.
TEST(CanonSessionOperationSimTest, BodyIdOfAnotherDataTypeIsWarnedAboutAndTheTextReadDecides) {
    SessionSimRig rig(R"("properties": {"0x15": {"type": "Int32", "size": 4}})");
    const auto opened = rig.Open();
    EXPECT_EQ(rig.Logged(" Expected data type for kEdsPropID_BodyIDEx is String, but got Int32."), 1U);
    // The type query must not be reported as OK once the type is wrong, while the next check makes
    // sure that the type found is still named.
    EXPECT_EQ(opened.Message().find("dataType:Int32 OK"), std::string::npos);
    EXPECT_NE(opened.Message().find("dataType:Int32"), std::string::npos) << opened.Message();
    EXPECT_NE(opened.Message().find("EdsGetPropertyData kEdsPropID_BodyIDEx"), std::string::npos);
}

// Fails only the first close. Even then the three handlers are withdrawn and the context retired,
// so later events no longer reach this camera item, and a second close can still succeed.
TEST(CanonSessionOperationSimTest, FailedCloseStillWithdrawsTheHandlersAndRetiresTheContext) {
    SessionSimRig rig("",
                      Fault(R"({"fn": "EdsCloseSession", "calls": [1], "error": "EDS_ERR_INTERNAL_ERROR"})"));
    ASSERT_TRUE(rig.Open().IsSuccess());
    // Copied before the close, because the camera gives up its handle there and the registry
    // lookup below needs it.
    const auto context = *rig.Camera()->EventContextHandle();
    const auto closed = rig.harness->session->CloseCameraAsync(rig.Camera(), rig.harness->Bound());
    EXPECT_FALSE(closed.IsSuccess());
    EXPECT_EQ(closed.EdsError(), 2U);
    const std::string id = CameraListItemExtensions::GetId(*rig.Camera());
    // The message holds the close trace alone, so withdrawing the handlers adds nothing to it.
    EXPECT_EQ(closed.Message(), "EdsCloseSession " + id + " Error: EDS_ERR_INTERNAL_ERROR");
    for (const char* fn :
         {"EdsSetPropertyEventHandler", "EdsSetObjectEventHandler", "EdsSetCameraStateEventHandler"}) {
        EXPECT_EQ(rig.CallsWith(fn, "set", 0).size(), 1U) << fn;
    }
    EXPECT_FALSE(rig.Camera()->EventContextHandle().has_value());
    const auto entry = Canon::Events::CanonEventContextRegistry::Instance().Resolve(context);
    // The entry stays in the registry after the close but no longer points to a camera. A callback
    // arriving late with the old handle can still be resolved and finds nothing to act on.
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->Context->Camera(), nullptr);
    // The session is still open on the camera; close it for the clean stop.
    EXPECT_TRUE(rig.harness->session->CloseCameraAsync(rig.Camera(), rig.harness->Bound()).IsSuccess());
}

// Gives SaveTo a text value where a number is expected, and compares the session operation's
// answer with a direct property read. Equal messages show that the failure is passed on unchanged.
TEST(CanonSessionOperationSimTest, SaveTargetReadAsTextFailsWithTheReadsMessage) {
    SessionSimRig rig(R"("properties": {"0xB": {"type": "String", "text": "Host"}})");
    // The session is opened directly and the state set by hand, so none of the regular open's
    // steps, such as the SaveTo write, run before the read.
    ASSERT_TRUE(rig.harness->RunQueued(
        [camera = rig.Camera()] { return EDSDKLib::EDSDK::EdsOpenSession(camera->CameraReference()) == 0; }));
    rig.Camera()->SetCameraState(CameraState::Opened);
    const auto read = rig.harness->session->GetSaveToAsync(rig.Camera(), rig.harness->Bound());
    CanonInternalPropertyOperation properties(rig.harness->queue, rig.harness->log.Factory());
    const auto direct = properties.GetPropertyDataInternalAsync(rig.Camera(), kEdsPropID_SaveTo, "SaveTo",
                                                                rig.harness->Bound());
    EXPECT_FALSE(read.IsSuccess());
    EXPECT_EQ(read.Message(), direct.Message());
}

// The extend command is number 1 and must be sent exactly once. The result carries its trace with
// the camera's ID.
TEST(CanonSessionOperationSimTest, KeepAliveSendsTheExtendCommand) {
    SessionSimRig rig("");
    ASSERT_TRUE(rig.Open().IsSuccess());
    const auto kept =
        rig.harness->session->ExtendCameraShutDownTimerAsync(rig.Camera(), rig.harness->Bound());
    EXPECT_TRUE(kept.IsSuccess());
    EXPECT_EQ(kept.EdsError(), 0U);
    EXPECT_EQ(kept.Message(), "EdsSendCommand ExtendShutDownTimer for camera " +
                                  CameraListItemExtensions::GetId(*rig.Camera()) + " OK");
    EXPECT_EQ(rig.CallsWith("EdsSendCommand", "command", 1).size(), 1U);
}

// A cancellation that reaches an open after its session open was queued leaves no session behind.
struct CancelledOpenCase {
    const char* name;
    // The model and faults are JSON fragments handed to the rig unchanged. An empty model adds no
    // members, and "[]" means no faults.
    std::string model;
    std::string faults;
    CanonSessionPauses pauses;
};

class CancelledOpenSimTest : public testing::TestWithParam<CancelledOpenCase> {};

// Runs an open whose token fires after 50 ms, while the case's delay still holds it up. The caller
// must get the cancellation, yet by then the session must be closed and each handler withdrawn
// once.
TEST_P(CancelledOpenSimTest, ClosesTheSessionAndWithdrawsTheHandlers) {
    SessionSimRig rig(GetParam().model, GetParam().faults, GetParam().pauses);
    Lumiq::Coord::CancellationTokenSource source;
    // The 50 ms start before the open is called. They must outlast the steps ahead of the delay
    // and stay well below the delay itself, or the cancellation would hit another step.
    source.CancelAfter(50ms);
    EXPECT_THROW(
        rig.harness->session->OpenCameraAsync(rig.harness->eventHandlers, rig.Camera(), source.Token()),
        Lumiq::Coord::OperationCanceledException);
    EXPECT_EQ(rig.Camera()->CameraState(), CameraState::Closed);
    EXPECT_EQ(rig.Calls("EdsCloseSession").size(), 1U);
    for (const char* fn :
         {"EdsSetPropertyEventHandler", "EdsSetObjectEventHandler", "EdsSetCameraStateEventHandler"}) {
        EXPECT_EQ(rig.CallsWith(fn, "set", 0).size(), 1U) << fn;
    }
    // Asks the simulator itself rather than relying on the camera item's state: a capacity call
    // must be answered with "session not open". The step returns true either way, so the assertion
    // covers that it ran and answered carries the finding.
    bool answered = false;
    ASSERT_TRUE(rig.harness->RunQueued([camera = rig.Camera(), &answered] {
        answered =
            EDSDKLib::EDSDK::EdsSetCapacity(camera->CameraReference(), {1, 1, 1}) == EDS_ERR_SESSION_NOT_OPEN;
        return true;
    }));
    EXPECT_TRUE(answered);
}

// Stretches the wait after the open so that a cancellation at 50 ms falls inside it: events must
// be quiet for 2 s, within a limit of 3 s. The other pauses stay short.
CanonSessionPauses LongSettle() {
    CanonSessionPauses pauses = CameraSimHarness::ShortSessionPauses();
    pauses.SettleLimit = 3s;
    pauses.SettleQuiet = 2s;
    return pauses;
}

// The first case holds the session open call itself for 300 ms, so the cancellation arrives while
// the SDK is busy. The second lets the call finish and sends no opening events, so the
// cancellation arrives during the quiet period.
INSTANTIATE_TEST_SUITE_P(
    Cases, CancelledOpenSimTest,
    testing::Values(
        CancelledOpenCase{"DuringTheSessionOpen", "", Fault(R"({"fn": "EdsOpenSession", "delay_ms": 300})"),
                          CameraSimHarness::ShortSessionPauses()},
        CancelledOpenCase{"DuringTheSettlingWait", R"("open_burst": {"ids": []})", "[]", LongSettle()}),
    [](const auto& info) { return std::string(info.param.name); });

// A clear (an unplug or a shutdown) that runs between one of the open's steps being queued and its run:
// the step finds the camera's reference given back and hands the SDK none, never the released one.
struct ClearedMidOpenCase {
    const char* name;
    const char* operation;  // the queued step before which the clear runs
    // Selects, together with operation, the queued step that the hook waits for. Both must match
    // how the operation queues its work, so splitting or merging steps there means updating the
    // cases.
    int step;
    const char* call;  // the SDK call that step makes
    // Narrows the call lookup to one property. 0 means that the call takes none and the lookup
    // goes by function name alone.
    std::uint32_t prop;
};

class ClearedMidOpenSimTest : public testing::TestWithParam<ClearedMidOpenCase> {};

// Clears the camera just before a chosen step runs. A reference captured when the step was queued
// would be stale by then, so the step must read it at run time, pass null and get an invalid
// handle error.
TEST_P(ClearedMidOpenSimTest, TheStepReadsTheReferenceWhenItRuns) {
    const ClearedMidOpenCase& c = GetParam();
    SessionSimRig rig("");
    const std::uint32_t violationsBefore = rig.harness->simulator.ViolationCount();
    const auto camera = rig.Camera();
    // Wraps the real queue and runs the clear at the selected step. Both operations built below
    // get this wrapper, so a step is caught whether the session or the property operation queues
    // it.
    auto queue = std::make_shared<StepHookQueue>(rig.harness->queue, c.operation, c.step,
                                                 [&] { camera->ClearAsync(rig.harness->Bound()); });
    Canon::Operations::Impl::CanonSessionOperation session(
        queue, rig.harness->eventWaiter,
        std::make_shared<CanonInternalPropertyOperation>(queue, rig.harness->log.Factory()),
        rig.harness->runState, rig.harness->log.Factory(), {}, CameraSimHarness::ShortSessionPauses(),
        [](const Lumiq::Log::Logger&) {});

    const auto opened = session.OpenCameraAsync(rig.harness->eventHandlers, camera, rig.harness->Bound());

    // Without this check, an operation or step that no longer matches would leave the clear unrun,
    // and the failures below would be hard to explain.
    ASSERT_TRUE(queue->HookRan());
    EXPECT_FALSE(opened.IsSuccess()) << opened.Message();
    EXPECT_TRUE(camera->Invalidated());
    // A released reference reaching the simulator would count as a violation, whereas a null one
    // is simply refused.
    EXPECT_EQ(rig.harness->simulator.ViolationCount(), violationsBefore)
        << rig.harness->simulator.LastViolation();
    const std::vector<std::string> calls =
        c.prop != 0 ? rig.CallsWith(c.call, "prop", c.prop) : rig.Calls(c.call);
    ASSERT_FALSE(calls.empty());
    // The last matching call is the one made after the clear. Earlier ones, such as the power-off
    // property's siblings in the log, may have used a live reference.
    EXPECT_EQ(SessionSimRig::Arg(calls.back(), "ref"), 0U) << calls.back();
    EXPECT_NE(calls.back().find("\"error\":\"EDS_ERR_INVALID_HANDLE\""), std::string::npos) << calls.back();
}

// The cases spread over the open: handler registration and property enabling come before the
// session, the power-off write and host capacity need it.
INSTANTIATE_TEST_SUITE_P(
    Steps, ClearedMidOpenSimTest,
    testing::Values(ClearedMidOpenCase{"HandlerRegistration", "SetCameraEventHandlerAsync", 2,
                                       "EdsSetCameraStateEventHandler", 0},
                    ClearedMidOpenCase{"HiddenPropertyEnabling", "EnablePropertyAsync", 1,
                                       "EdsSetPropertyData", kEdsPropID_HiddenPropertyEnable},
                    ClearedMidOpenCase{"AutoPowerOffWrite", "TryDisableAutoPowerOffAsync", 2,
                                       "EdsSetPropertyData", kEdsPropID_AutoPowerOffSetting},
                    ClearedMidOpenCase{"HostCapacity", "SetUnlimitedHostCapacityAsync", 1, "EdsSetCapacity",
                                       0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
