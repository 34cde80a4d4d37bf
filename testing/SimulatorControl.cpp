#include "testing/SimulatorControl.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace Lumiq::Testing {

namespace {

template <class Function>
Function Export(void* handle, const char* name) {
    void* address = ::dlsym(handle, name);
    if (address == nullptr) {
        throw std::runtime_error(std::string("The simulator does not export ") + name);
    }
    return reinterpret_cast<Function>(address);
}

}  // namespace

std::string SimulatorControl::BundledSdkPath() {
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe");
    return (executable.parent_path() / ".." / "Frameworks" / "EDSDK.framework" / "EDSDK")
        .lexically_normal()
        .string();
}

SimulatorControl::SimulatorControl(const std::string& libraryPath)
    : handle_(::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
        const char* reason = ::dlerror();
        throw std::runtime_error("Cannot open the simulator " + libraryPath + ": " +
                                 (reason ? reason : "unknown"));
    }
    try {
        loadScenario_ = Export<decltype(loadScenario_)>(handle_, "EdsSimLoadScenario");
        control_ = Export<decltype(control_)>(handle_, "EdsSimControl");
        violationCount_ = Export<decltype(violationCount_)>(handle_, "EdsSimViolationCount");
        lastViolation_ = Export<decltype(lastViolation_)>(handle_, "EdsSimLastViolation");
        liveObjectCount_ = Export<decltype(liveObjectCount_)>(handle_, "EdsSimLiveObjectCount");
        heldCallCount_ = Export<decltype(heldCallCount_)>(handle_, "EdsSimHeldCallCount");
    } catch (...) {
        ::dlclose(handle_);
        throw;
    }
}

SimulatorControl::~SimulatorControl() {
    ::dlclose(handle_);
}

std::uint32_t SimulatorControl::LoadScenario(const std::string& scenarioJson) {
    return loadScenario_(scenarioJson.c_str());
}

std::uint32_t SimulatorControl::LoadBuiltInScenario() {
    return loadScenario_(nullptr);
}

std::uint32_t SimulatorControl::Control(const std::string& actionJson) {
    return control_(actionJson.c_str());
}

std::uint32_t SimulatorControl::ViolationCount() {
    return violationCount_();
}

std::string SimulatorControl::LastViolation() {
    std::vector<char> buffer(256);
    const std::uint32_t length = lastViolation_(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        lastViolation_(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    }
    return std::string(buffer.data());
}

std::int32_t SimulatorControl::LiveObjectCount() {
    return liveObjectCount_();
}

std::int32_t SimulatorControl::HeldCallCount() {
    return heldCallCount_();
}

}  // namespace Lumiq::Testing
