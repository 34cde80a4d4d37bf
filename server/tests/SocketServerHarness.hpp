#pragma once
// Runs a SocketService in-process on 127.0.0.1, port 0 unless told otherwise, with a capturing log
// and a real application lifetime, and stops it when the harness goes away.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/ThreadStarter.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "base/log/CapturingSink.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/LoggerFactory.hpp"
#include "server/SocketServer/SocketService.hpp"
#include "settings/Configuration/LumiqServerConfiguration.hpp"
#include "testing/FrameClient.hpp"

namespace Lumiqhost::SocketServer {

inline Lumiq::Coord::CancellationToken Deadline(Lumiq::Coord::CancellationTokenSource& source,
                                                std::chrono::milliseconds timeout) {
    source.CancelAfter(timeout);
    return source.Token();
}

class SocketServerHarness {
    static std::shared_ptr<Lumiq::Log::LogPipeline> MakePipeline(
        std::shared_ptr<Lumiq::Log::CapturingSink> sink) {
        Lumiq::Log::LogPipelineOptions options;
        options.sinks.push_back(std::move(sink));
        return Lumiq::Log::LogPipeline::Create(std::move(options));
    }

  public:
    SocketServerHarness()
        : sink_(std::make_shared<Lumiq::Log::CapturingSink>()),
          loggerFactory_(MakePipeline(sink_)),
          lifetime_(std::make_shared<Lumiq::Host::ApplicationLifetime>()) {
        configuration_.SetPort(0);
        configuration_.SetCommandTimeoutSeconds(5);
    }
    SocketServerHarness(const SocketServerHarness&) = delete;
    SocketServerHarness& operator=(const SocketServerHarness&) = delete;
    ~SocketServerHarness() { Stop(); }

    Lumiqhost::Configuration::LumiqServerConfiguration& Configuration() { return configuration_; }
    const Lumiq::Log::LoggerFactory& LoggerFactory() const { return loggerFactory_; }
    const std::shared_ptr<Lumiq::Host::ApplicationLifetime>& Lifetime() const { return lifetime_; }
    Lumiq::Log::CapturingSink& Log() { return *sink_; }

    // Starts each connection's thread with this starter (before Start).
    void UseConnectionThreadStarter(Lumiq::Coord::ThreadStarter starter) {
        connectionThreadStarter_ = std::move(starter);
    }

    // Starts the server; returns once it listens (the bound port is then Port()), or throws what
    // made listening fail.
    void Start(SocketService::HandlerFactory factory) {
        service_ = std::make_shared<SocketService>(std::move(factory), lifetime_, configuration_,
                                                   loggerFactory_, connectionThreadStarter_);
        service_->StartAsync(Lumiq::Coord::CancellationToken::None());
        Lumiq::Coord::CancellationTokenSource bound;
        port_ = service_->Listening().Wait(Deadline(bound, std::chrono::seconds(10)));
    }
    // Starts it without waiting for the listener (for a start that is meant to fail).
    void StartWithoutWaiting(SocketService::HandlerFactory factory) {
        service_ = std::make_shared<SocketService>(std::move(factory), lifetime_, configuration_,
                                                   loggerFactory_, connectionThreadStarter_);
        service_->StartAsync(Lumiq::Coord::CancellationToken::None());
    }

    // Stops the server within a bound; true when its body has ended.
    bool Stop() {
        if (!service_) {
            return true;
        }
        Lumiq::Coord::CancellationTokenSource stop;
        bool ended = true;
        try {
            service_->StopAsync(Deadline(stop, std::chrono::seconds(10)));
        } catch (...) {
            ended = false;  // the deadline ran out; the test reports it
        }
        service_.reset();
        return ended;
    }

    const std::shared_ptr<SocketService>& Service() const { return service_; }
    std::uint16_t Port() const { return port_; }
    Lumiq::Testing::FrameClient Connect() { return Lumiq::Testing::FrameClient(port_); }

    // A client that the server has admitted: it retries (within the time-out) while the slot is still
    // held by a client that is going away. `probe` must be answered with exactly one frame.
    Lumiq::Testing::FrameClient ConnectAdmitted(
        std::string_view probe, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            Lumiq::Testing::FrameClient client(port_);
            client.SendFrame(probe);
            if (client.ReadFrame(std::chrono::seconds(2)).status ==
                Lumiq::Testing::FrameClient::ReadStatus::Frame) {
                return client;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                throw std::runtime_error("no client was admitted in time");
            }
        }
    }

    bool HasLogLine(std::string_view part) const {
        for (const std::string& message : sink_->Messages()) {
            if (message.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::size_t CountLogLines(std::string_view part) const {
        std::size_t count = 0;
        for (const std::string& message : sink_->Messages()) {
            count += message.find(part) != std::string::npos ? 1 : 0;
        }
        return count;
    }
    // Waits (bounded) until a line containing `part` was logged.
    bool WaitForLogLine(std::string_view part,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!HasLogLine(part)) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            sink_->WaitForCount(sink_->Count() + 1, std::chrono::milliseconds(50));
        }
        return true;
    }

  private:
    std::shared_ptr<Lumiq::Log::CapturingSink> sink_;
    Lumiq::Log::LoggerFactory loggerFactory_;
    std::shared_ptr<Lumiq::Host::ApplicationLifetime> lifetime_;
    Lumiqhost::Configuration::LumiqServerConfiguration configuration_;
    Lumiq::Coord::ThreadStarter connectionThreadStarter_;
    std::shared_ptr<SocketService> service_;
    std::uint16_t port_ = 0;
};

}  // namespace Lumiqhost::SocketServer
