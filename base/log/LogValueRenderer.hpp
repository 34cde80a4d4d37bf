#pragma once
// Writes log values as text the way the system's peers do, invariant culture:
//   null "null"; booleans "True"/"False"; integers in decimal, "X"/"x" hex (two's complement at the type's
//   width), "X8" padded, "D4" zero-padded; doubles shortest round-trip ("0.1", "1E+21", "NaN",
//   "Infinity"), "F2" fixed; strings quoted ("\"" escaped) unless the format is "l" or the style asks for
//   literal strings; enumerations by member name; date-times with a standard ("o", "s") or custom
//   ("yyyy-MM-ddTHH:mm:ss.fffZ") pattern, "MM/dd/yyyy HH:mm:ss" by default; time spans as
//   [-][d.]hh:mm:ss[.fffffff]; sequences as "[1, 2]" or, with ":j" or the JSON style, compact JSON;
//   exceptions as their text. An unknown format leaves the value in its default form.

#include <string>
#include <string_view>

#include "base/log/LogEvent.hpp"
#include "base/log/LogValue.hpp"

namespace Lumiq::Log {

class LogValueRenderer {
  public:
    static void Render(const LogValue& value, std::string_view format, MessageRenderStyle style,
                       std::string& output);
    static std::string Render(const LogValue& value, std::string_view format = {},
                              MessageRenderStyle style = {});
    // Compact JSON; values without a JSON form (date-times, time spans, enumerations, exceptions, NaN) as
    // strings.
    static void RenderJson(const LogValue& value, std::string& output);
    static void FormatDateTime(const LogDateTime& value, std::string_view format, std::string& output);
    // Escapes the control characters of `output` from `start` on (Lumiq::Text::AppendWithVisibleControls).
    static void MakeControlsVisible(std::size_t start, std::string& output);
    // Pads `output` from `start` to the alignment's width (left- or right-aligned).
    static void ApplyAlignment(const TokenAlignment& alignment, std::size_t start, std::string& output);
};

}  // namespace Lumiq::Log
