// echo_cmd round trips over one persistent loopback connection through the whole in-process socket
// path (receive loop, queue, deserializer, executor, echo handler, serializer, write), against a
// minimal server thread on the same kind of socket (loopback TCP, TCP_NODELAY) that reads up to one
// 0x1E and writes a fixed framed reply of the same length. Both are driven by the same client code;
// batches alternate after a warm-up. Prints p50 and p99 of both, the p50 ratio ours/baseline
// (target: at most 1.25), and the server side's CPU time per round trip in each: the process's CPU
// time over that side's batches less the client thread's own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/CancellationTokenSource.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "base/log/ILogEventSink.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/LoggerFactory.hpp"
#include "server/Command/CommandHandlerServices.hpp"
#include "server/Infrastructure/Command/DependencyInjection/CommandInfrastructureExtensions.hpp"
#include "server/SocketServer/SocketMessageReceivedHandler.hpp"
#include "server/SocketServer/SocketNotificationSink.hpp"
#include "server/SocketServer/SocketService.hpp"
#include "settings/Configuration/LumiqServerConfiguration.hpp"
#include "testing/FrameClient.hpp"

namespace {

using Lumiq::Testing::FrameClient;
using Clock = std::chrono::steady_clock;

// Each side runs these first with a null sample pointer, so they are checked like any other round
// trip but never reach the percentiles.
constexpr int kWarmUpRoundTrips = 2000;
// A full run gives 20 x 1000 = 20,000 samples per side, so about 200 of them lie above p99.
constexpr int kBatches = 20;
constexpr int kRoundTripsPerBatch = 1000;
// Tested only before a pair of batches. A pair that has begun runs to its end, so both sides keep
// the same number of samples.
constexpr auto kTimeLimit = std::chrono::seconds(120);
constexpr auto kReplyTimeout = std::chrono::seconds(5);
constexpr double kTargetRatio = 1.25;

// Holds no 0x1E itself. The baseline answers only after seeing that byte, so SendFrame has to
// supply it.
const std::string kRequest =
    R"({"Type":"CommandRequest","Cmd":"echo_cmd","ClientId":"bench","ClientSeqId":7,"CmdReqData":"ping"})";
// Serves both as the baseline's answer and as the length expected from either server. Changing the
// request means changing this too: a ClientSeqId of 10 instead of 7 would make the echoed reply
// one byte longer, and RunBatch would throw.
const std::string kReply =
    R"({"Type":"CommandResponse","ClientId":"bench","ClientSeqId":7,"Cmd":"echo_cmd","CmdResult":"Ok","Message":"","CmdResData":"ping"})";

// Discards every event: the cost of building Info events stays in the measurement.
class DiscardingSink final : public Lumiq::Log::ILogEventSink {
  public:
    void Emit(const Lumiq::Log::LogEvent&) noexcept override {}
};

// The baseline: one accepted connection, read up to each 0x1E, answer with the fixed reply.
class MinimalServer {
  public:
    MinimalServer() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address is zeroed, so bind gets port 0 and the kernel picks a free one; getsockname
        // then overwrites the address with the port actually chosen. The || chain stops at the
        // first failure, so no later call runs on a bad descriptor.
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("baseline server: cannot listen");
        }
        port_ = ntohs(address.sin_port);
        // Started last, when the socket is already listening. A client that connects before Serve
        // reaches accept waits in the backlog.
        thread_ = std::thread([this] { Serve(); });
    }
    // If no client ever connected, shutdown makes the blocked accept fail and Serve returns. With
    // a client connected, Serve ends only when that connection ends, so the client has to be gone
    // before this join. The listener is closed after the join, so its number cannot be reused
    // while the thread might still accept on it.
    ~MinimalServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::uint16_t Port() const { return port_; }

  private:
    void Serve() {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            return;
        }
        // Turns off Nagle's algorithm, which could otherwise hold back a small reply until earlier
        // data is acknowledged.
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::string reply = kReply;
        reply.push_back('\x1E');
        // Carries an incomplete frame from one recv to the next, since TCP keeps no message
        // boundaries: one read may bring half a frame or several.
        std::string pending;
        char buffer[65536];
        while (true) {
            const ssize_t received = ::recv(client, buffer, sizeof buffer, 0);
            // Zero means the peer has closed, a negative value an error; both end the connection.
            if (received <= 0) {
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(received));
            std::size_t at;
            while ((at = pending.find('\x1E')) != std::string::npos) {
                // Drops the frame together with its terminator. With "ab", 0x1E, "c" pending, at
                // is 2, three bytes go and "c" stays for the next frame.
                pending.erase(0, at + 1);
                // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
                // SIGPIPE that would end the process. A short send also ends the connection,
                // because the rest of the reply would be missing from the stream.
                if (::send(client, reply.data(), reply.size(), MSG_NOSIGNAL) !=
                    static_cast<ssize_t>(reply.size())) {
                    ::close(client);
                    return;
                }
            }
        }
        ::close(client);
    }

    int listener_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

std::shared_ptr<Lumiq::Log::LogPipeline> InfoPipeline() {
    Lumiq::Log::LogPipelineOptions options;
    options.minimumLevel = Lumiq::Log::LogLevel::Information;
    options.sinks.push_back(std::make_shared<DiscardingSink>());
    return Lumiq::Log::LogPipeline::Create(std::move(options));
}

// Our server: SocketService with the connection handler and the command pipeline, log level Info.
class OurServer {
  public:
    OurServer()
        : loggers_(
              std::make_shared<Lumiq::Log::LoggerFactory>(InfoPipeline(), Lumiq::Log::LogLevel::Information)),
          pipeline_(
              Lumiqhost::Infrastructure::Command::DependencyInjection::CommandInfrastructureExtensions::
                  AddCommandInfrastructure(Lumiqhost::Command::CommandHandlerServices{lifetime_, loggers_})) {
        // Port 0 leaves the choice to the system; the real port is known only once Listening()
        // delivers it below.
        configuration_.SetPort(0);
        // The factory captures this and hands out members, so an OurServer must stay at its
        // address while the service runs. service_ is declared after the members used here, so it
        // is destroyed before them.
        service_ = std::make_shared<Lumiqhost::SocketServer::SocketService>(
            [this](std::shared_ptr<Lumiqhost::SocketServer::SocketConnection> connection,
                   Lumiq::Coord::CancellationToken connectionToken) {
                return std::make_shared<Lumiqhost::SocketServer::SocketMessageReceivedHandler>(
                    std::move(connection), std::move(connectionToken), pipeline_.Deserializer,
                    pipeline_.Executor, pipeline_.Serializer, lifetime_, configuration_, sink_, *loggers_);
            },
            lifetime_, configuration_, *loggers_);
        service_->StartAsync(Lumiq::Coord::CancellationToken::None());
        Lumiq::Coord::CancellationTokenSource bound;
        // Gives the wait for the listener a token that cancels after ten seconds.
        bound.CancelAfter(std::chrono::seconds(10));
        port_ = service_->Listening().Wait(bound.Token());
    }
    // Stops the service while the pipeline, configuration and sink it uses are still alive, as
    // members are destroyed only after this body.
    ~OurServer() {
        Lumiq::Coord::CancellationTokenSource bound;
        bound.CancelAfter(std::chrono::seconds(10));
        service_->StopAsync(bound.Token());
    }
    std::uint16_t Port() const { return port_; }

  private:
    std::shared_ptr<Lumiq::Host::ApplicationLifetime> lifetime_ =
        std::make_shared<Lumiq::Host::ApplicationLifetime>();
    std::shared_ptr<const Lumiq::Log::LoggerFactory> loggers_;
    Lumiqhost::Infrastructure::Command::DependencyInjection::CommandInfrastructure pipeline_;
    std::shared_ptr<Lumiqhost::SocketServer::SocketNotificationSink> sink_ =
        std::make_shared<Lumiqhost::SocketServer::SocketNotificationSink>(*loggers_);
    Lumiqhost::Configuration::LumiqServerConfiguration configuration_;
    std::shared_ptr<Lumiqhost::SocketServer::SocketService> service_;
    std::uint16_t port_ = 0;
};

// Round trips on one client; the duration of each in nanoseconds is appended to `samples`.
void RunBatch(FrameClient& client, int count, std::vector<double>* samples) {
    for (int i = 0; i < count; ++i) {
        // The interval runs from before the send until the whole reply has been read. The length
        // check and the push into samples come after the clock is read, so they are not measured.
        const auto started = Clock::now();
        client.SendFrame(kRequest);
        const std::string reply =
            client.ReadFrameText(std::chrono::duration_cast<std::chrono::milliseconds>(kReplyTimeout));
        const auto elapsed = Clock::now() - started;
        // Compares the length only, which both servers must match.
        if (reply.size() != kReply.size()) {
            throw std::runtime_error("unexpected reply: " + reply);
        }
        if (samples != nullptr) {
            samples->push_back(
                static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()));
        }
    }
}

double CpuSeconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU time that the servers' threads spend: the whole process's less the client thread's.
class ServerCpu {
  public:
    // Start and Stop must run on the client thread, because the thread clock reads whichever
    // thread calls it.
    void Start() {
        process_ = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        client_ = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    }
    void Stop() {
        // Adds one interval to the total. If the process used 0.030 s and the client thread 0.012
        // s of it, 0.018 s goes to the servers.
        seconds_ += (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process_) -
                    (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - client_);
    }
    double Seconds() const { return seconds_; }

  private:
    double process_ = 0;
    double client_ = 0;
    double seconds_ = 0;
};

// Takes a copy, so the caller's samples keep their order. Needs at least one sample, as size() - 1
// would wrap around on an empty vector. For 20,000 samples, 0.50 gives index 10,000; the min keeps
// a fraction of 1.0 on the last element.
double Percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    const std::size_t index = std::min(
        samples.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(samples.size())));
    return samples[index];
}

}  // namespace

int main() {
    try {
        MinimalServer baseline;
        OurServer ours;
        // The clients are declared after the servers and so destroyed first, which lets the
        // baseline's thread see its connection end before ~MinimalServer joins it.
        FrameClient baselineClient(baseline.Port());
        FrameClient ourClient(ours.Port());

        RunBatch(baselineClient, kWarmUpRoundTrips, nullptr);
        RunBatch(ourClient, kWarmUpRoundTrips, nullptr);

        std::vector<double> baselineSamples;
        std::vector<double> ourSamples;
        // Set after the warm-up, which therefore does not use up the time limit.
        const auto deadline = Clock::now() + kTimeLimit;
        ServerCpu baselineCpu;
        ServerCpu ourCpu;
        int batches = 0;
        for (; batches < kBatches && Clock::now() < deadline; ++batches) {
            baselineCpu.Start();
            RunBatch(baselineClient, kRoundTripsPerBatch, &baselineSamples);
            baselineCpu.Stop();
            ourCpu.Start();
            RunBatch(ourClient, kRoundTripsPerBatch, &ourSamples);
            ourCpu.Stop();
        }

        // Samples are in nanoseconds; dividing by 1000 gives the microseconds printed.
        const double baselineP50 = Percentile(baselineSamples, 0.50) / 1000.0;
        const double baselineP99 = Percentile(baselineSamples, 0.99) / 1000.0;
        const double ourP50 = Percentile(ourSamples, 0.50) / 1000.0;
        const double ourP99 = Percentile(ourSamples, 0.99) / 1000.0;
        std::printf("echo round trip over loopback, %d batches of %d (after %d warm-up each)\n", batches,
                    kRoundTripsPerBatch, kWarmUpRoundTrips);
        std::printf("  baseline (minimal server): p50 %.1f us  p99 %.1f us\n", baselineP50, baselineP99);
        std::printf("  ours (socket server + pipeline): p50 %.1f us  p99 %.1f us\n", ourP50, ourP99);
        // Uses the batches really run, which may be fewer than kBatches. For example, 0.4 s of CPU
        // over 20,000 round trips is 20 us each.
        const double roundTrips = static_cast<double>(batches) * kRoundTripsPerBatch;
        const double baselineCpuUs = baselineCpu.Seconds() / roundTrips * 1e6;
        const double ourCpuUs = ourCpu.Seconds() / roundTrips * 1e6;
        std::printf("  server CPU per round trip: baseline %.1f us, ours %.1f us (ratio %.2f)\n",
                    baselineCpuUs, ourCpuUs, ourCpuUs / baselineCpuUs);
        const double ratio = ourP50 / baselineP50;
        std::printf("  p50 ratio ours/baseline: %.2f (target at most %.2f) %s\n", ratio, kTargetRatio,
                    ratio <= kTargetRatio ? "OK" : "OVER TARGET");
        // A missed target is only printed; the exit code is 1 only when an exception was caught.
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_echo: %s\n", failure.what());
        return 1;
    }
}
