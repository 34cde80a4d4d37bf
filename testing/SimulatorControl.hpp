#pragma once
// Control of the camera simulator from tests: the extra exports (simulator/EdsSimControl.h) of the very
// library file the SDK binding loads, found with dlopen on the same path (the simulator is linked with
// -z nodelete, so the handle stays valid across the binding's reloads).

#include <cstdint>
#include <string>

namespace Lumiq::Testing {

// One handle on the simulator's control exports. Any thread; the simulator serialises the calls itself.
// Construction throws std::runtime_error naming the library or export when the library cannot be opened
// or lacks an export.
class SimulatorControl {
  public:
    // The SDK inside the bundle of the running executable: <exe dir>/../Frameworks/EDSDK.framework/EDSDK.
    static std::string BundledSdkPath();

    explicit SimulatorControl(const std::string& libraryPath = BundledSdkPath());
    ~SimulatorControl();
    SimulatorControl(const SimulatorControl&) = delete;
    SimulatorControl& operator=(const SimulatorControl&) = delete;

    // Replaces the simulated world (only while the SDK is not initialised); 0 on success.
    std::uint32_t LoadScenario(const std::string& scenarioJson);
    std::uint32_t LoadBuiltInScenario();
    // Runs one control action (a JSON object, as a line of the control file); 0 on success.
    std::uint32_t Control(const std::string& actionJson);

    // Contract violations seen so far in this process, and the text of the last one.
    std::uint32_t ViolationCount();
    std::string LastViolation();
    // SDK objects currently holding references.
    std::int32_t LiveObjectCount();
    // Calls currently held in a fault rule's delay or hang.
    std::int32_t HeldCallCount();

  private:
    void* handle_ = nullptr;
    std::uint32_t (*loadScenario_)(const char*) = nullptr;
    std::uint32_t (*control_)(const char*) = nullptr;
    std::uint32_t (*violationCount_)() = nullptr;
    std::uint32_t (*lastViolation_)(char*, std::uint32_t) = nullptr;
    std::int32_t (*liveObjectCount_)() = nullptr;
    std::int32_t (*heldCallCount_)() = nullptr;
};

}  // namespace Lumiq::Testing
