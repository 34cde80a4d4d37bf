#pragma once
// What the simulated world is made of: camera models, cameras, cards, files, the
// timeline of outside actions and the fault rules. A scenario is plain data; the
// built-in one (one camera with one card) serves when no scenario file is given.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/JsonValue.hpp"
#include "edsdk/EDSDK.h"

namespace Lumiq::Sim {

// A scenario text that cannot be used. The message names the member at fault.
class ScenarioError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SimPropertyConfig {
    std::uint32_t id = 0;
    std::uint32_t type = kEdsDataType_UInt32;  // EdsDataType
    std::int32_t size = -1;                    // reported size; -1 means the natural size of the type
    std::uint32_t value = 0;
    std::string text;
    std::int32_t form = 0;
    std::int32_t access = 2;  // 0 read-only, 1 or 2 settable
    std::vector<std::int32_t> desc;
    bool hidden = false;
    // Errors given by the size query, the data read, the desc and the write (0 = none).
    std::uint32_t sizeError = 0;
    std::uint32_t dataError = 0;
    std::uint32_t descError = 0;
    std::uint32_t setError = 0;
};

struct SimShutterConfig {
    bool nonAfPress = true;
    bool afPress = true;
    bool afFails = false;  // a press with AF answers EDS_ERR_TAKE_PICTURE_AF_NG
    std::uint32_t captureMs = 150;
    std::uint32_t busyAfterShotMs = 250;
    std::uint32_t maxPendingTransfers = 8;
    std::uint32_t afMs = 100;
    std::uint32_t continuousMs = 0;  // while fully pressed, another shot this often (0: one shot a press)
    std::string fileName;            // when set, every file a shot makes is named this text, as it is
};

struct SimOutputConfig {
    std::string ext;
    int width = 0;
    int height = 0;
    std::uint64_t padTo = 0;  // JPEG: pad with comment segments up to this size
    std::uint64_t bytes = 0;  // RAW: file size
};

struct SimMovieConfig {
    std::string ext = ".MP4";
    std::uint64_t bytesPerS = 2097152;
    std::uint64_t maxBytes = 16777216;
    std::uint32_t finalizeMs = 600;
    std::uint32_t selectOffBusyMs = 300;
};

struct SimEvfConfig {
    int width = 960;
    int height = 640;
    std::uint32_t fps = 30;
    std::uint32_t warmupMs = 150;
    std::int32_t coordWidth = 6000;
    std::int32_t coordHeight = 4000;
    std::int32_t zoomRect[4] = {2400, 1600, 1200, 800};
};

struct SimPowerZoomConfig {
    bool present = false;
    std::uint32_t min = 0;
    std::uint32_t max = 100;
    std::uint32_t start = 0;
    std::uint32_t unitsPerS = 40;
};

struct SimModelConfig {
    std::string name;
    std::string description = "SIM Camera A";
    SimShutterConfig shutter;
    SimOutputConfig jpeg{".JPG", 1600, 1067, 0, 0};
    SimOutputConfig raw{".CR3", 0, 0, 0, 6291456};
    SimMovieConfig movie;
    SimEvfConfig evf;
    SimPowerZoomConfig powerZoom;
    std::vector<std::uint32_t> openBurstIds;
    std::uint32_t openBurstSpacingMs = 8;
    bool hiddenRequireEnable = false;
    bool restoreOnClose = true;  // SaveTo back to Camera and the PC bit cleared at close
    // Auto power-off: after AutoPowerOffSetting seconds without a command, state event 0x303;
    // after the grace period without a command, the camera switches off (0x301).
    bool autoPowerOff = false;
    std::uint32_t autoPowerOffGraceMs = 5000;
    // Expected access code of the hidden-property enabling write, per target id.
    std::map<std::uint32_t, std::int32_t> hiddenAccessCodes;
    std::uint32_t refusedValueError = EDS_ERR_INVALID_PARAMETER;
    std::map<std::uint32_t, std::uint32_t> filesPerQuality;  // overrides of the files-per-shot rule
    std::map<std::uint32_t, SimPropertyConfig> properties;
};

struct SimFileConfig {
    std::string folder;  // "DCIM/100SIMCM"
    std::string name;
    std::optional<std::uint64_t> bytes;  // generated filler of this size; a picture otherwise
};

struct SimCardConfig {
    bool present = true;
    std::string label = "SD1";
    std::uint32_t storageType = 2;
    std::uint32_t access = 2;
    std::uint64_t capacityKiB = 33554432;
    std::uint64_t freeKiB = 33000000;
    std::vector<SimFileConfig> files;
    // The number of the card's next shot; none: after the highest number of `files`.
    std::optional<std::uint32_t> nextNumber;
};

struct SimCameraConfig {
    std::string model;
    std::string port = "sim-usb:001:004";
    std::string bodyId = "SIM000000001";
    bool plugged = true;
    std::uint32_t deviceSubType = 1;
    std::vector<SimCardConfig> cards;
};

// One fault rule: which calls it matches and what it does to them.
struct SimFaultConfig {
    std::string fn;             // function name, or "*" for any
    std::optional<int> camera;  // camera index the call concerns
    std::optional<std::uint32_t> command;
    std::optional<std::int32_t> param;  // command parameter or written value
    std::optional<std::uint32_t> prop;
    std::vector<std::uint64_t> calls;       // matching call numbers (from 1) it fires on
    std::uint64_t times = 0;                // fire on the first N matching calls; 0 with empty calls = always
    std::optional<std::uint64_t> itemCall;  // EdsDownload: the k-th call on one item
    std::optional<std::uint32_t> error;     // result to give (for EdsRetain/EdsRelease: the count)
    std::uint32_t addCount = 0;             // EdsRetain/EdsRelease: added to the real count
    std::uint32_t delayMs = 0;
    std::optional<std::uint32_t> hangMs;  // hang; without a value for ever
    bool hang = false;
    std::string then;  // "unplug"
};

struct SimTimelineEntry {
    std::uint64_t atMs = 0;
    Json::JsonValue action;
};

struct SimScenario {
    std::uint64_t seed = 7;
    bool manualClock = false;
    std::map<std::string, SimModelConfig> models;
    std::vector<SimCameraConfig> cameras;
    std::vector<SimTimelineEntry> timeline;
    std::vector<SimFaultConfig> faults;
};

// The property table every model starts from.
std::map<std::uint32_t, SimPropertyConfig> BuiltInProperties();
// One camera "SIM Camera A" with one 32 GiB card, JPEG Large Fine.
SimScenario BuiltInScenario();
// Reads a scenario text. Throws ScenarioError (JSON errors included).
SimScenario ParseScenario(std::string_view text);
// Reads one fault rule object. Throws ScenarioError.
SimFaultConfig ParseFaultConfig(const Json::JsonValue& value);
// An error given by name ("EDS_ERR_DEVICE_BUSY"), as a number or as a hex text. Throws ScenarioError.
std::uint32_t ParseErrorValue(const Json::JsonValue& value);
// A 32-bit number given as a number or as a text ("0x48"). Throws ScenarioError.
std::uint32_t ParseU32(const Json::JsonValue& value, std::string_view what);

}  // namespace Lumiq::Sim
