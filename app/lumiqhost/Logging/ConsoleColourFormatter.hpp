#pragma once
// Colours the lines of another formatter by level (warnings yellow, errors and fatal lines red, debug
// and trace grey) for a console that is a terminal. Use Wrap: output that goes to a file or a pipe gets
// the inner formatter unchanged, so it never carries colour codes.

#include <memory>

#include "base/log/ILogEventFormatter.hpp"

namespace Lumiqhost::Logging {

class ConsoleColourFormatter final : public Lumiq::Log::ILogEventFormatter {
  public:
    explicit ConsoleColourFormatter(std::shared_ptr<const Lumiq::Log::ILogEventFormatter> inner);

    // `inner` itself when `fd` is not a terminal, else a colouring formatter over it.
    static std::shared_ptr<const Lumiq::Log::ILogEventFormatter> Wrap(
        std::shared_ptr<const Lumiq::Log::ILogEventFormatter> inner, int fd);

    void Format(const Lumiq::Log::LogEvent& event, std::string& output) const override;

  private:
    std::shared_ptr<const Lumiq::Log::ILogEventFormatter> inner_;
};

}  // namespace Lumiqhost::Logging
