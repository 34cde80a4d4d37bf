/*
 * Checks how a camera-removed notification is written, stamped for a connection, compared and read
 * back, and how the command that switches notifications on or off is coded. Removed() supplies the
 * same unstamped notification to the tests, and Expected() builds the JSON for a given client id
 * and sequence number. WithTransportIdentity returns a new object, so one shared const
 * notification can serve many connections, even from several threads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/json/LumiqJsonContext.hpp"
#include "protocol/notification/CameraRemovedNotification.hpp"
#include "protocol/request/NotificationsCmdRequest.hpp"
#include "protocol/response/NotificationsCmdResponse.hpp"
#include "protocol/tests/CodecTestSupport.hpp"

namespace LumiqServerApi {
namespace {

using Abstraction::Enum::CmdResultType;
using Abstraction::Enum::NotificationType;
using Abstraction::Notification::NotificationBase;
using Json::LumiqJsonContext;
using Notification::CameraRemovedNotification;

// What the camera layer publishes after a shutdown event.
CameraRemovedNotification Removed() {
    return CameraRemovedNotification(
        {2, 1734780000123, "0123", std::string(CameraRemovedNotification::kShutdownReason)});
}

// Only the two stamped values vary; the rest repeats the data from Removed(). ClientSeqId is fixed
// at 0 because stamping sets ServerSeqId and leaves ClientSeqId alone.
std::string Expected(const std::string& clientId, std::int64_t serverSeqId) {
    return R"({"Notification":"camera_removed","CameraId":2,"ServiceId":1734780000123,)"
           R"("CameraBodyIdentification":"0123","Reason":"kEdsStateEvent_Shutdown","Type":"Notification",)"
           R"("Cmd":"notification","ClientId":")" +
           clientId + R"(","ClientSeqId":0,"ServerSeqId":)" + std::to_string(serverSeqId) + "}";
}

TEST(NotificationTest, UnstampedNotificationWritesEmptyIdentity) {
    CameraRemovedNotification removed = Removed();
    EXPECT_EQ(Codec().WriteMessage(removed), Expected("", 0));
    EXPECT_EQ(removed.ClientSeqId(), 0);
    EXPECT_EQ(removed.Notification(), NotificationType::CameraRemoved);
}

// Stamping copies: the original keeps its empty identity, each copy has its own.
TEST(NotificationTest, StampedCopiesAreIndependent) {
    auto removed = std::make_shared<const CameraRemovedNotification>(Removed());
    std::shared_ptr<const NotificationBase> forAbc = removed->WithTransportIdentity("abc", 7);
    std::shared_ptr<const NotificationBase> forXyz = removed->WithTransportIdentity("xyz", 1);
    EXPECT_EQ(Codec().WriteMessage(*forAbc), Expected("abc", 7));
    EXPECT_EQ(Codec().WriteMessage(*forXyz), Expected("xyz", 1));
    EXPECT_EQ(Codec().WriteMessage(*removed), Expected("", 0));
    // The result is typed as the base class, but the object must still be the full notification.
    // WriteMessage goes by the dynamic type, so a copy cut down to the base would lose the camera
    // members.
    EXPECT_NE(dynamic_cast<const CameraRemovedNotification*>(forAbc.get()), nullptr);

    // Equality compares values, including the stamped identity, and not addresses. Two separate
    // copies stamped with "abc" and 7 are equal, while a different stamp makes them unequal.
    EXPECT_FALSE(forAbc->Equals(*removed));
    EXPECT_TRUE(removed->WithTransportIdentity("", 0)->Equals(*removed));
    EXPECT_TRUE(forAbc->Equals(*removed->WithTransportIdentity("abc", 7)));
}

// One published notification is stamped for several connections at once.
TEST(NotificationTest, StampingFromManyThreadsLeavesTheOriginalUnchanged) {
    auto removed = std::make_shared<const CameraRemovedNotification>(Removed());
    // Sized before the threads start, so each thread assigns to its own element and the vector
    // never reallocates. No lock is needed for that reason.
    std::vector<std::string> written(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < written.size(); ++i) {
        // i is captured by value because the loop changes it while the threads run. The vector and
        // the notification are captured by reference, so both must outlive the threads.
        threads.emplace_back([&, i] {
            written[i] = Codec().WriteMessage(
                *removed->WithTransportIdentity("c" + std::to_string(i), static_cast<std::int64_t>(100 + i)));
        });
    }
    // All threads must be joined before their results are read below, and before the vectors go
    // out of scope: destroying a joinable std::thread ends the program.
    for (auto& t : threads) {
        t.join();
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        // The thread with i = 3 stamps "c3" and 103, so a mix-up between threads would show in
        // either value.
        EXPECT_EQ(written[i], Expected("c" + std::to_string(i), 100 + static_cast<std::int64_t>(i)));
    }
    EXPECT_EQ(Codec().WriteMessage(*removed), Expected("", 0));
}

// The text form uses the C++ enum names, such as CameraRemoved, where the JSON has camera_removed.
// The member order differs from the JSON as well.
TEST(NotificationTest, TextFormListsBaseMembersFirst) {
    EXPECT_EQ(
        Removed().ToString(),
        "CameraRemovedNotification { Type = Notification, Cmd = Notification, Notification = CameraRemoved, "
        "ClientId = , ClientSeqId = 0, ServerSeqId = 0, CameraId = 2, ServiceId = 1734780000123, "
        "CameraBodyIdentification = 0123, Reason = kEdsStateEvent_Shutdown }");
}

// Reading takes the stored members only; ClientId absent on reading is null.
TEST(NotificationTest, ReadingNeedsTheFourCameraMembers) {
    // Notification, Type and Cmd hold wrong values, and Type even has the wrong JSON kind, yet the
    // read succeeds and the constants stay in force. ClientSeqId 5 is likewise ignored and reads
    // as 0.
    auto read = Codec().Read<std::shared_ptr<CameraRemovedNotification>>(
        R"({"Notification":"x","Type":1,"Cmd":"echo_cmd","ClientSeqId":5,"CameraId":2,"ServiceId":3,)"
        R"("CameraBodyIdentification":"b","Reason":"r"})");
    EXPECT_EQ(read->ClientId(), std::nullopt);
    EXPECT_EQ(read->ClientSeqId(), 0);
    EXPECT_EQ(read->ServerSeqId(), 0);
    EXPECT_EQ(read->Notification(), NotificationType::CameraRemoved);
    struct Missing {
        const char* key;
        const char* json;
    };
    // Each text leaves out exactly the member named beside it, so the error must name that one
    // alone.
    for (Missing m : {Missing{"CameraId", R"({"ServiceId":3,"CameraBodyIdentification":"b","Reason":"r"})"},
                      Missing{"ServiceId", R"({"CameraId":2,"CameraBodyIdentification":"b","Reason":"r"})"},
                      Missing{"CameraBodyIdentification", R"({"CameraId":2,"ServiceId":3,"Reason":"r"})"},
                      Missing{"Reason", R"({"CameraId":2,"ServiceId":3,"CameraBodyIdentification":"b"})"}}) {
        EXPECT_EQ(ReadError([&] { Codec().Read<std::shared_ptr<CameraRemovedNotification>>(m.json); }),
                  std::string(
                      "JSON deserialization for type 'LumiqServerApi.Notification.CameraRemovedNotification' "
                      "was missing required properties including: '") +
                      m.key + "'.");
    }
}

TEST(NotificationsCmdTest, RequestNeedsEnabledAndResponseListsTheSupportedNotifications) {
    // The member names are spelled in other cases than the writer uses, which shows that matching
    // on read ignores case. ClientSeqId is absent and falls back to 0.
    auto request = Codec().Read<std::shared_ptr<Request::NotificationsCmdRequest>>(
        R"({"clientid":"abc","CMDREQDATA":"","enabled":true})");
    EXPECT_EQ(request->ClientId(), "abc");
    EXPECT_TRUE(request->Enabled());
    EXPECT_EQ(request->ClientSeqId(), 0);
    EXPECT_EQ(
        ReadError([] {
            Codec().Read<std::shared_ptr<Request::NotificationsCmdRequest>>(
                R"({"ClientId":"a","CmdReqData":""})");
        }),
        "JSON deserialization for type 'LumiqServerApi.Request.NotificationsCmdRequest' was missing required "
        "properties including: 'Enabled'.");

    // The list of supported notifications is passed as a shared pointer to a const vector, and the
    // JSON shows its contents as an array of wire names.
    Response::NotificationsCmdResponse response({"abc", 3, CmdResultType::Error,
                                                 "No connected client is using identifier 'abc'.", false,
                                                 std::make_shared<const std::vector<NotificationType>>(
                                                     std::vector{NotificationType::CameraRemoved})});
    EXPECT_EQ(Codec().WriteMessage(response),
              R"({"Type":"CommandResponse","ClientId":"abc","ClientSeqId":3,"Cmd":"notifications_cmd",)"
              R"("CmdResult":"Error","Message":"No connected client is using identifier \u0027abc\u0027.",)"
              R"("Enabled":false,"SupportedNotifications":["camera_removed"]})");
}

}  // namespace
}  // namespace LumiqServerApi
