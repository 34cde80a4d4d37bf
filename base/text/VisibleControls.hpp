#pragma once
// Text bound for a terminal or a line-based log, with every control character made visible, so that
// a value taken from outside (a client's text, a camera's name, a request id) can never start a new
// line, move the cursor or change colours. Any thread; pure functions.
//
// Escaped as the wire escapes them: BS, TAB, LF, FF and CR as `\b`, `\t`, `\n`, `\f`, `\r`; the other
// C0 controls, DEL and the C1 controls (U+0080 to U+009F) as `\u00XX` with upper-case hex (ESC is
// `\u001B`). Everything else, a backslash and invalid UTF-8 included, is copied unchanged.
#include <string>
#include <string_view>

namespace Lumiq::Text {

// Appends `text` to `out` with its control characters escaped.
void AppendWithVisibleControls(std::string& out, std::string_view text);

// `text` with its control characters escaped.
std::string WithVisibleControls(std::string_view text);

// Whether `text` holds a character that `AppendWithVisibleControls` would escape.
bool HasControlCharacters(std::string_view text);

}  // namespace Lumiq::Text
