/*
 * Runs get_camera_health against a simulated camera and compares the answer with an expected
 * health picture. A row supplies the simulator's property settings and the parts of the answer
 * they change; the test builds a scenario from it, starts the rig, runs the method and reads the
 * captured line back as JSON. The expected status is not stored in the row but follows from
 * whether it expects findings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/engine/tests/sim/CameraMethodsSimRig.hpp"

namespace Lumiqhost::Diagnostics::Features::Health {
namespace {

// The three texts are the answer for a camera with no property overrides. They are compared as
// text, so a changed member order or a dropped null fails the tests too.
const std::string kPower =
    R"({"batteryLevelRaw":87,"batteryLevelPercent":87,"acAdapterConnected":false,"batteryQualityRaw":3})";
const std::string kThermal = R"({"tempStatusRaw":0,"state":"normal","errorName":null,"overheatRisk":false})";
const std::string kAvailability =
    R"({"cameraConnected":true,"isBusy":false,"shootingAvailable":true,"availableShots":999,"busyReason":null})";

// One camera property set and the health picture it gives; an empty record text is the healthy one.
struct OutcomeCase {
    // Becomes the suffix of the test name through the lambda at the end of the table, so it must
    // be unique and made of letters and digits.
    std::string name;
    // Pasted as it stands between the braces, so several entries need their own commas; empty
    // leaves an object with no overrides.
    std::string properties;  // members of the model's "properties" object
    std::string power;
    std::string thermal;
    std::string availability;
    // Compared in order as well as in wording; a non-empty list also makes the expected status
    // WARN.
    std::vector<std::string> findings;
    std::size_t recommendations;
};

class CameraHealthOutcomeSimTest : public ::testing::TestWithParam<OutcomeCase> {
  protected:
    // Writes one member of the result back as JSON text, so that a nested object is checked in a
    // single comparison. The member must exist, as the found pointer is dereferenced directly.
    std::string Member(const Lumiq::Json::JsonValue& result, const std::string& name) {
        return Contracts::Json::RawJson(*result.Find(name)).ToJsonText();
    }
    // GoogleTest builds a new fixture for each row, so a row gets its own rig, and the rig's
    // destructor stops the simulator and checks what was given back.
    Diagnostics::CameraMethodsSimRig rig_;
};

TEST_P(CameraHealthOutcomeSimTest, ReadsThePropertiesIntoTheHealthPicture) {
    const OutcomeCase& row = GetParam();
    // With 0x8 set to 20, the model's object becomes "properties": {"0x8": {"value": 20}}. One
    // camera is listed, so the rig opens it at index 0 and the health answer is about it.
    rig_.Start(
        R"({"version": 1, "models": {"A": {"description": "SIM Camera A", "properties": {)" + row.properties +
        R"(}}}, "cameras": [{"model": "A", "port": "sim-usb:001:0", "body_id": "SIM0", "cards": [{"label": "SD1"}]}]})");
    rig_.Run("get_camera_health");
    const auto answer = rig_.writer.Single();
    const auto* result = answer.Find("result");
    // Without a result the raw line goes into the failure message, and stopping here keeps the
    // later lookups from using a null pointer.
    ASSERT_NE(result, nullptr) << (rig_.writer.Lines().empty() ? "" : rig_.writer.Lines()[0]);
    EXPECT_EQ(Member(*result, "identity"), R"({"index":0,"model":"SIM Camera A","port":"sim-usb:001:0"})");
    EXPECT_EQ(Member(*result, "power"), row.power.empty() ? kPower : row.power);
    EXPECT_EQ(Member(*result, "thermal"), row.thermal.empty() ? kThermal : row.thermal);
    EXPECT_EQ(Member(*result, "availability"), row.availability.empty() ? kAvailability : row.availability);
    std::vector<std::string> findings;
    for (const auto& finding : result->Find("findings")->Items()) {
        findings.push_back(finding.GetString());
    }
    EXPECT_EQ(findings, row.findings);
    EXPECT_EQ(result->Find("recommendations")->Items().size(), row.recommendations);
    EXPECT_EQ(result->Find("status")->GetString(), row.findings.empty() ? "OK" : "WARN");
    // No row sends a state event, so the warnings stay empty and the status depends on the
    // findings alone.
    EXPECT_TRUE(result->Find("stateWarnings")->Items().empty());
}

// The rows sit on the edges of the rules. Battery 20 is low and 21 is not; 101 keeps its raw value
// but gives a null percent; 0xFFFFFFFF, 4294967295 in the raw field, means the AC adapter. A shots
// read failing with EDS_ERR_DEVICE_BUSY makes the camera busy, while EDS_ERR_PTP_DEVICE_BUSY is a
// plain failed check. Thermal 0x20001 appears as 131073. In EverythingWrong the recommendations
// add up: 2 for the battery, 1 for busy and 1 for heat give 4, and the findings come in that
// order.
INSTANTIATE_TEST_SUITE_P(
    Rows, CameraHealthOutcomeSimTest,
    ::testing::Values(
        OutcomeCase{"Healthy", "", "", "", "", {}, 0},
        OutcomeCase{
            "AcAdapter",
            R"("0x8": {"value": "0xFFFFFFFF"})",
            R"({"batteryLevelRaw":4294967295,"batteryLevelPercent":null,"acAdapterConnected":true,"batteryQualityRaw":3})",
            "",
            "",
            {},
            0},
        OutcomeCase{
            "LevelAbove100",
            R"("0x8": {"value": 101})",
            R"({"batteryLevelRaw":101,"batteryLevelPercent":null,"acAdapterConnected":false,"batteryQualityRaw":3})",
            "",
            "",
            {},
            0},
        OutcomeCase{
            "LevelTwenty",
            R"("0x8": {"value": 20})",
            R"({"batteryLevelRaw":20,"batteryLevelPercent":20,"acAdapterConnected":false,"batteryQualityRaw":3})",
            "",
            "",
            {"Battery is low (20%)."},
            2},
        OutcomeCase{
            "LevelTwentyOne",
            R"("0x8": {"value": 21})",
            R"({"batteryLevelRaw":21,"batteryLevelPercent":21,"acAdapterConnected":false,"batteryQualityRaw":3})",
            "",
            "",
            {},
            0},
        OutcomeCase{
            "BatteryBusy",
            R"("0x8": {"error": "EDS_ERR_DEVICE_BUSY"})",
            R"({"batteryLevelRaw":null,"batteryLevelPercent":null,"acAdapterConnected":null,"batteryQualityRaw":3})",
            "",
            "",
            {"Power check is temporarily blocked because the camera is busy."},
            0},
        OutcomeCase{
            "BatteryUnreadable",
            R"("0x8": {"error": "EDS_ERR_PROPERTIES_UNAVAILABLE"}, "0x10": {"error": "EDS_ERR_DEVICE_BUSY"})",
            R"({"batteryLevelRaw":null,"batteryLevelPercent":null,"acAdapterConnected":null,"batteryQualityRaw":null})",
            "",
            "",
            {"Battery level read failed (EDSDK error EDS_ERR_PROPERTIES_UNAVAILABLE)."},
            0},
        OutcomeCase{
            "ShotsBusy",
            R"("0x40A": {"error": "EDS_ERR_DEVICE_BUSY"})",
            "",
            "",
            R"({"cameraConnected":true,"isBusy":true,"shootingAvailable":false,"availableShots":null,)"
            R"("busyReason":"camera reported busy while reading shooting availability"})",
            {"Camera is busy (likely writing/caching), so throughput may be reduced."},
            1},
        OutcomeCase{
            "ShotsPtpBusy",
            R"("0x40A": {"error": "EDS_ERR_PTP_DEVICE_BUSY"})",
            "",
            "",
            R"({"cameraConnected":true,"isBusy":false,"shootingAvailable":false,"availableShots":null,"busyReason":null})",
            {"Shooting availability check failed (EDSDK error EDS_ERR_PTP_DEVICE_BUSY)."},
            0},
        OutcomeCase{
            "NoShotsLeft",
            R"("0x40A": {"value": 0})",
            "",
            "",
            R"({"cameraConnected":true,"isBusy":false,"shootingAvailable":false,"availableShots":0,"busyReason":null})",
            {"Camera reports no available shots."},
            1},
        OutcomeCase{
            "MovieRestriction",
            R"("0x1000415": {"value": "0x20001"})",
            "",
            R"({"tempStatusRaw":131073,"state":"restriction_movie_recording","errorName":null,"overheatRisk":true})",
            "",
            {"Thermal status indicates possible throttling risk (tempStatus=131073)."},
            1},
        OutcomeCase{
            "TemperatureAsText",
            R"("0x1000415": {"type": "String", "text": "hot"})",
            "",
            R"({"tempStatusRaw":null,"state":"error_other","errorName":"EDS_ERR_OK","overheatRisk":false})",
            "",
            {},
            0},
        OutcomeCase{
            "TemperatureUnavailable",
            R"("0x1000415": {"error": "EDS_ERR_PROPERTIES_UNAVAILABLE"})",
            "",
            R"({"tempStatusRaw":null,"state":"unsupported","errorName":"EDS_ERR_PROPERTIES_UNAVAILABLE","overheatRisk":false})",
            "",
            {},
            0},
        OutcomeCase{
            "EverythingWrong",
            R"("0x8": {"value": 5}, "0x40A": {"error": "EDS_ERR_DEVICE_BUSY"}, "0x1000415": {"value": 2})",
            R"({"batteryLevelRaw":5,"batteryLevelPercent":5,"acAdapterConnected":false,"batteryQualityRaw":3})",
            R"({"tempStatusRaw":2,"state":"reduced_frame_rate","errorName":null,"overheatRisk":true})",
            R"({"cameraConnected":true,"isBusy":true,"shootingAvailable":false,"availableShots":null,)"
            R"("busyReason":"camera reported busy while reading shooting availability"})",
            {"Battery is low (5%).", "Camera is busy (likely writing/caching), so throughput may be reduced.",
             "Thermal status indicates possible throttling risk (tempStatus=2)."},
            4}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Features::Health
