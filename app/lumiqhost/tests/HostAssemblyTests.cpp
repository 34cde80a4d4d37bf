/*
 * Assembles the host without a diagnostics engine for run modes 0, 1, 2 and the unnamed 7 and
 * inspects the result; the test never starts the host. Each case gives the expected worker names
 * and whether socket notifications are in use, and one test body checks both against the builder's
 * services.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/lumiqhost/BuilderExtensions.hpp"
#include "camera/SocketServer/NullSocketNotificationSink.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost {
namespace {

// The expected outcome for one run mode; workers is the complete list, camera workers included.
struct AssemblyCase {
    const char* name;
    const char* runMode;
    std::vector<std::string> workers;
    bool socketSink;
};

// Shared by all cases and compared position by position, so a change in the registration order of
// the camera workers must be made here too.
const std::vector<std::string> kCameraWorkers = {"CanonExecutorWorker", "CanonKeepAliveWorker",
                                                 "CanonWatchdogWorker", "CanonEventProcessingWorker",
                                                 "CanonDownloadWorker", "CanonSdkShutdownService"};

// Takes the list by value and appends to that copy: {"SocketService"} becomes seven names, and an
// empty list gives just the six camera workers.
std::vector<std::string> FrontEndsThenCameraWorkers(std::vector<std::string> frontEnds) {
    frontEnds.insert(frontEnds.end(), kCameraWorkers.begin(), kCameraWorkers.end());
    return frontEnds;
}

class HostAssemblyTest : public ::testing::TestWithParam<AssemblyCase> {
  protected:
    Lumiq::Testing::TempDirectory folder_;
};

// The hosted workers are the run mode's front ends, then the six camera workers, in start order; the
// notification sink is the socket one only where a socket server runs.
TEST_P(HostAssemblyTest, RegistersTheFrontEndsThenTheCameraWorkersInOrder) {
    Configuration::HostConfigurationSources sources;
    sources.commandLineArguments = {"--RunMode", GetParam().runMode, "--Port", "6000"};
    sources.contentRoot = folder_.Path();
    Hosting::LumiqServerHostBuilder builder(sources);
    Logging::StructuredLoggingOptions logging;
    logging.logDirectory = folder_.Path();
    BuilderExtensions::AddStructuredLogging(builder, logging);
    BuilderExtensions::AddLumiqServer(builder);

    std::vector<std::string> workers;
    for (const auto& service : builder.Services().HostedServices) {
        workers.push_back(service->Name());
    }
    // Compares whole lists, so a missing, extra, repeated or misplaced worker fails.
    EXPECT_EQ(workers, GetParam().workers);

    const auto& services = builder.Services();
    // With a socket server, publishing and subscribing must lead to one object, or subscribers
    // would wait on a different sink from the one that is notified. The dynamic_cast brings the
    // subscription pointer to the concrete class before the addresses are compared.
    if (GetParam().socketSink) {
        EXPECT_EQ(services.Notifications.get(), services.NotificationSink.get());
        EXPECT_EQ(
            dynamic_cast<SocketServer::SocketNotificationSink*>(services.NotificationSubscriptions.get()),
            services.NotificationSink.get());
    } else {
        // Without a socket server the notifications still have a receiver, the null sink, while
        // the socket sink itself is absent.
        EXPECT_NE(dynamic_cast<SocketServer::NullSocketNotificationSink*>(services.Notifications.get()),
                  nullptr);
        EXPECT_EQ(services.NotificationSink, nullptr);
    }
    // One session operation serves the camera model, the movie operation and the keep-alive.
    EXPECT_EQ(services.Camera.CameraModel->Session.get(), services.Camera.SessionOperation.get());
}

// Run mode 2 combines both front ends with the socket service first. Run mode 7 is accepted as a
// number but has no front end, so only the camera workers remain.
INSTANTIATE_TEST_SUITE_P(
    RunModes, HostAssemblyTest,
    ::testing::Values(AssemblyCase{"ServerOnly", "1", FrontEndsThenCameraWorkers({"SocketService"}), true},
                      AssemblyCase{"InterActiveOnly", "0",
                                   FrontEndsThenCameraWorkers({"InterActiveConsoleService"}), false},
                      AssemblyCase{"ServerInterActive", "2",
                                   FrontEndsThenCameraWorkers({"SocketService", "InterActiveConsoleService"}),
                                   true},
                      AssemblyCase{"NoSuchMode", "7", FrontEndsThenCameraWorkers({}), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiqhost
