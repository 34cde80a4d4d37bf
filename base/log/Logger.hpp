#pragma once
// A logger for one category (the `SourceContext` property: the logging class's full name, such as
// "Lumiqhost.SocketServer.SocketMessageReceivedHandler"). Loggers come from a LoggerFactory (or straight
// from a LogPipeline) and are cheap to copy; a default-constructed logger writes nothing.
//
// The message template is data, never a format string: named placeholders ("{CommandType}") are bound to
// the arguments by position, "{{" and "}}" are literal braces, "{Name:format}" applies a format (X, X4, X8,
// F1, F2, o, l, j, a date-time pattern). A placeholder without an argument is shown as written; extra
// arguments are dropped. Arguments are captured (MakeLogValue) only when the level is enabled.
//
// Thread safety: any thread may log through any logger at any time. Logging never throws.

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/log/LogLevel.hpp"
#include "base/log/LogValue.hpp"

namespace Lumiq::Log {

class LogPipeline;

class Logger {
  public:
    Logger() = default;
    // `minimumLevel` is this logger's own gate (the level filter of the factory that made it); the
    // pipeline's minimum level applies as well.
    Logger(std::shared_ptr<LogPipeline> pipeline, std::string sourceContext,
           LogLevel minimumLevel = LogLevel::Trace);

    const std::string& SourceContext() const noexcept;
    bool IsEnabled(LogLevel level) const noexcept;

    template <class... Args>
    void Log(LogLevel level, std::string_view messageTemplate, const Args&... args) const noexcept {
        Log(level, std::exception_ptr(), messageTemplate, args...);
    }

    template <class... Args>
    void Log(LogLevel level, std::exception_ptr exception, std::string_view messageTemplate,
             const Args&... args) const noexcept {
        if (!IsEnabled(level)) {
            return;
        }
        try {
            std::vector<LogValue> values;
            values.reserve(sizeof...(Args));
            (values.push_back(MakeLogValue(args)), ...);
            Write(level, std::move(exception), messageTemplate, std::move(values));
        } catch (...) {
            // A log line that cannot be captured is lost; the caller is never disturbed.
        }
    }

    template <class... Args>
    void Trace(std::string_view messageTemplate, const Args&... args) const noexcept {
        Log(LogLevel::Trace, std::exception_ptr(), messageTemplate, args...);
    }
    template <class... Args>
    void Trace(std::exception_ptr exception, std::string_view messageTemplate,
               const Args&... args) const noexcept {
        Log(LogLevel::Trace, std::move(exception), messageTemplate, args...);
    }

    template <class... Args>
    void Debug(std::string_view messageTemplate, const Args&... args) const noexcept {
        Log(LogLevel::Debug, std::exception_ptr(), messageTemplate, args...);
    }
    template <class... Args>
    void Debug(std::exception_ptr exception, std::string_view messageTemplate,
               const Args&... args) const noexcept {
        Log(LogLevel::Debug, std::move(exception), messageTemplate, args...);
    }

    template <class... Args>
    void Information(std::string_view messageTemplate, const Args&... args) const noexcept {
        Log(LogLevel::Information, std::exception_ptr(), messageTemplate, args...);
    }
    template <class... Args>
    void Information(std::exception_ptr exception, std::string_view messageTemplate,
                     const Args&... args) const noexcept {
        Log(LogLevel::Information, std::move(exception), messageTemplate, args...);
    }

    template <class... Args>
    void Warning(std::string_view messageTemplate, const Args&... args) const noexcept {
        Log(LogLevel::Warning, std::exception_ptr(), messageTemplate, args...);
    }
    template <class... Args>
    void Warning(std::exception_ptr exception, std::string_view messageTemplate,
                 const Args&... args) const noexcept {
        Log(LogLevel::Warning, std::move(exception), messageTemplate, args...);
    }

    template <class... Args>
    void Error(std::string_view messageTemplate, const Args&... args) const noexcept {
        Log(LogLevel::Error, std::exception_ptr(), messageTemplate, args...);
    }
    template <class... Args>
    void Error(std::exception_ptr exception, std::string_view messageTemplate,
               const Args&... args) const noexcept {
        Log(LogLevel::Error, std::move(exception), messageTemplate, args...);
    }

    template <class... Args>
    void Critical(std::string_view messageTemplate, const Args&... args) const noexcept {
        Log(LogLevel::Critical, std::exception_ptr(), messageTemplate, args...);
    }
    template <class... Args>
    void Critical(std::exception_ptr exception, std::string_view messageTemplate,
                  const Args&... args) const noexcept {
        Log(LogLevel::Critical, std::move(exception), messageTemplate, args...);
    }

  private:
    void Write(LogLevel level, std::exception_ptr exception, std::string_view messageTemplate,
               std::vector<LogValue> values) const;

    std::shared_ptr<LogPipeline> pipeline_;
    std::shared_ptr<const std::string> sourceContext_;
    LogLevel minimumLevel_ = LogLevel::Trace;
};

}  // namespace Lumiq::Log
