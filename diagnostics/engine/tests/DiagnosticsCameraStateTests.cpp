/*
 * Checks how the active camera is worked out from two separate things: a stored position and
 * whatever camera list the store holds at the moment of asking. The position is kept exactly as
 * set, even when it no longer leads to a usable camera, so the tests read it apart from the camera
 * it yields. Each row arranges a fresh world, and one shared test body then asks for the camera,
 * the raw position, the count and the info list. A last test looks at the texts inside the info
 * list.
 */
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "diagnostics/engine/tests/CameraMethodsFakes.hpp"

namespace Lumiqhost::Diagnostics::Services {
namespace {

using Diagnostics::FakeCamera;
using Diagnostics::FakeCameraWorld;

// `expectedRawIndex` is the position as last set, or -1 when none was, and may differ from
// `expectedActiveId` when that position yields no camera.
struct ActiveCameraCase {
    std::string name;
    std::function<void(FakeCameraWorld&)> arrange;
    int expectedActiveId;  // -1: none
    int expectedRawIndex;
    int expectedCount;
};

class GetActiveCameraTest : public ::testing::TestWithParam<ActiveCameraCase> {};

TEST_P(GetActiveCameraTest, AnswersAgainstTheCurrentList) {
    FakeCameraWorld world;
    GetParam().arrange(world);
    const auto active = world.cameraState->GetActiveCamera();
    if (GetParam().expectedActiveId < 0) {
        EXPECT_EQ(active, nullptr);
    } else {
        // ASSERT ends the test on null, before the next line reads the camera.
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->CameraId(), GetParam().expectedActiveId);
    }
    EXPECT_EQ(world.cameraState->ActiveCameraIndex(), GetParam().expectedRawIndex);
    EXPECT_EQ(world.cameraState->GetCameraCount(), GetParam().expectedCount);
    // The info list has one entry per listed camera, whichever is active and even when one was
    // unplugged.
    EXPECT_EQ(world.cameraState->GetCameraInfoList().size(),
              static_cast<std::size_t>(GetParam().expectedCount));
}

// Being at namespace scope, these can be used in the rows' lambdas without a capture.
const FakeCamera kA{"SIM Camera A", "usb:1"};
const FakeCamera kB{"SIM Camera B", "usb:2"};

// Setting position 0 without any list is accepted: the raw index reads 0, while no camera is
// returned and the count is 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, GetActiveCameraTest,
    ::testing::Values(ActiveCameraCase{"NoListYet", [](FakeCameraWorld&) {}, -1, -1, 0},
                      ActiveCameraCase{"NoListWithIndexZero",
                                       [](FakeCameraWorld& w) { w.cameraState->SetActiveCameraIndex(0); }, -1,
                                       0, 0},
                      ActiveCameraCase{"TwoCamerasNoneActive",
                                       [](FakeCameraWorld& w) {
                                           w.StoreCameras({kA, kB});
                                       },
                                       -1, -1, 2},
                      ActiveCameraCase{"SecondActive",
                                       [](FakeCameraWorld& w) {
                                           w.StoreCameras({kA, kB});
                                           w.cameraState->SetActiveCameraIndex(1);
                                       },
                                       1, 1, 2},
                      ActiveCameraCase{"IndexPastAShorterNewList",
                                       [](FakeCameraWorld& w) {
                                           w.StoreCameras({kA, kB});
                                           w.cameraState->SetActiveCameraIndex(1);
                                           // Position 1 was valid for two cameras and is past the
                                           // end of the new list of one. It is neither reset nor
                                           // clamped to 0: the raw index stays 1 and there is no
                                           // active camera.
                                           w.StoreCameras({kA});
                                       },
                                       -1, 1, 1},
                      ActiveCameraCase{"ActiveCameraUnplugged",
                                       [](FakeCameraWorld& w) {
                                           w.StoreCameras({kA, kB});
                                           w.cameraState->SetActiveCameraIndex(0);
                                           // The unplugged camera keeps its place, so the count
                                           // stays 2 and the raw index 0, but it is no longer
                                           // returned as active.
                                           w.Camera(0)->DropReferences();
                                       },
                                       -1, 0, 2},
                      ActiveCameraCase{"ClosedCameraIsStillActive",
                                       [](FakeCameraWorld& w) {
                                           w.StoreCameras({kA});
                                           // Active does not mean open: a closed camera is still
                                           // returned, so a caller that needs a session has to
                                           // check the state itself.
                                           w.Camera(0)->SetCameraState(
                                               Canon::State::CameraListItem::CameraStateType::Closed);
                                           w.cameraState->SetActiveCameraIndex(0);
                                       },
                                       0, 0, 1}),
    [](const auto& info) { return info.param.name; });

TEST(DiagnosticsCameraStateTest, InfoListKeepsOrderInvalidatedEntriesAndEmptyTextsForAbsentOnes) {
    FakeCameraWorld world;
    world.StoreCameras({kA, FakeCamera{std::nullopt, std::nullopt}});
    // Camera 0 loses its references but keeps its entry, with model and port still readable, so
    // the camera after it does not move to another index.
    world.Camera(0)->DropReferences();
    const auto infos = world.cameraState->GetCameraInfoList();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].Index(), 0);
    EXPECT_EQ(infos[0].Model(), "SIM Camera A");
    EXPECT_EQ(infos[0].Port(), "usb:1");
    EXPECT_EQ(infos[1].Index(), 1);
    EXPECT_EQ(infos[1].Model(), "");
    EXPECT_EQ(infos[1].Port(), "");
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Services
