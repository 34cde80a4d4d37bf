#pragma once
// Formats events with an output template such as kLineTemplate. Tokens: `Message` (":l" strings unquoted,
// ":j" sequences as JSON), `Level` (":u3" "INF", ":w3" "inf", none "Information"), `Timestamp` (the
// event's time, local), `NewLine` ("\n"), `Exception` (its text and a line end, or nothing); any other
// name is the event property of that name with its format (strings unquoted), or nothing when missing.
// Numbers and dates are written in the invariant culture. Control characters inside values (of the
// message and of the other properties) are escaped as the wire escapes them (`\r`, `\n`, `\u001B`),
// so a value can never start a line; the template's own text, `NewLine` and `Exception` keep theirs.

#include <memory>
#include <string>
#include <string_view>

#include "base/log/ILogEventFormatter.hpp"
#include "base/log/MessageTemplate.hpp"

namespace Lumiq::Log {

class LineTemplateFormatter final : public ILogEventFormatter {
  public:
    static constexpr std::string_view kLineTemplate =
        "{UtcTimestamp:yyyy-MM-ddTHH:mm:ss.fffZ} [{Level:u3}] {SourceContext}: "
        "{Message:lj}{NewLine}{Exception}";

    explicit LineTemplateFormatter(std::string_view outputTemplate = kLineTemplate);

    void Format(const LogEvent& event, std::string& output) const override;

  private:
    std::shared_ptr<const MessageTemplate> template_;
};

}  // namespace Lumiq::Log
