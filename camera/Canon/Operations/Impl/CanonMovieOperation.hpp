#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Operations/ICanonMovieOperation.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "sdk/Canon/ICanonOperationQueue.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// Movie start and stop over the operation queue and the session operation (save target, host capacity);
// see ICanonMovieOperation. Every step is one queued function on the executor thread, named after the
// calling method; other camera operations may run between steps. One shared instance, stateless apart
// from its services; any thread.
//
// No step retries on a busy camera except the stop's movie-mode switch-off: at most 100 tries, with
// `selectOffBusyPause` after each busy one. The first failing step ends a start or a stop.
class CanonMovieOperation final : public ICanonMovieOperation {
  public:
    static constexpr std::string_view kSourceContext = "Lumiqhost.Canon.Operations.Impl.CanonMovieOperation";
    static constexpr int kSelectOffTries = 100;

    CanonMovieOperation(std::shared_ptr<ICanonOperationQueue> queue,
                        std::shared_ptr<ICanonSessionOperation> session,
                        const Lumiq::Log::LoggerFactory& loggers,
                        std::chrono::milliseconds selectOffBusyPause = std::chrono::milliseconds(100));

    CanonOperationResult<> MovieOnAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                        const Lumiq::Coord::CancellationToken& token) override;
    Results::MovieOffStepResult MovieOffAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                              const Lumiq::Coord::CancellationToken& token) override;

  private:
    CanonOperationResult<std::uint32_t> GetFixedMovieAsync(
        const std::shared_ptr<State::CameraListItem>& camera, const Lumiq::Coord::CancellationToken& token,
        std::string_view operationName);
    CanonOperationResult<> SetRecordAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                          std::uint32_t value, const Lumiq::Coord::CancellationToken& token,
                                          std::string_view operationName);
    CanonOperationResult<> DisableMovieModeAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                 const Lumiq::Coord::CancellationToken& token);

    const std::shared_ptr<ICanonOperationQueue> queue_;
    const std::shared_ptr<ICanonSessionOperation> session_;
    const Lumiq::Log::Logger logger_;
    const std::chrono::milliseconds selectOffBusyPause_;
};

}  // namespace Lumiqhost::Canon::Operations::Impl
