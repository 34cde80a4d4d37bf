#include "diagnostics/engine/Repl/Output/TextWriterReplOutput.hpp"

#include <string>

#include "base/log/ConsoleSink.hpp"

namespace Lumiqhost::Diagnostics::Repl::Output {

void TextWriterReplOutput::WriteLine(std::string_view text) {
    std::string line;
    try {
        line.reserve(text.size() + 1);
        line.append(text);
        line.push_back('\n');
    } catch (const std::bad_alloc&) {
        return;  // REPL text that cannot be held is lost, like text the console refuses
    }
    Lumiq::Log::WriteToConsole(fd_, line);
}

void TextWriterReplOutput::WriteLine() {
    Lumiq::Log::WriteToConsole(fd_, "\n");
}

void TextWriterReplOutput::Write(std::string_view text) {
    Lumiq::Log::WriteToConsole(fd_, text);
}

}  // namespace Lumiqhost::Diagnostics::Repl::Output
