/*
 * Chooses for each log event between the inner formatter's text and a header line followed by
 * indented JSON. The header takes its names and result from the parsed message but its time from
 * the shared ReplState, which is updated around each dispatch. The block is built apart from
 * `output` and appended only once complete, so a failure halfway leaves no partial text before the
 * inner form. The raw switch is read anew for each event, so a change applies from the next one.
 */
#include "diagnostics/engine/Repl/Output/ReplConsoleFormatter.hpp"

#include <exception>
#include <stdexcept>
#include <utility>

#include "base/json/JsonReader.hpp"
#include "base/json/JsonWriter.hpp"
#include "base/text/VisibleControls.hpp"
#include "diagnostics/engine/Logging/LoggerApiExtensions.hpp"

namespace Lumiqhost::Diagnostics::Repl::Output {

ReplConsoleFormatter::ReplConsoleFormatter(std::shared_ptr<const Logging::DiagnosticsConsoleFormatter> inner,
                                           std::shared_ptr<const ReplState> state)
    : inner_(std::move(inner)), state_(std::move(state)) {
    if (!inner_ || !state_) {
        throw std::invalid_argument("ReplConsoleFormatter needs its inner formatter and the REPL state.");
    }
}

void ReplConsoleFormatter::Format(const Lumiq::Log::LogEvent& event, std::string& output) const {
    // The property decides, not the text: an ordinary log line that happens to hold JSON stays
    // with the inner formatter.
    if (event.FindProperty(Logging::LoggerApiExtensions::kApiPropertyName) == nullptr ||
        state_->RawOutput()) {
        inner_->Format(event, output);
        return;
    }
    std::string block;
    try {
        const Lumiq::Json::JsonValue root = Lumiq::Json::ParseJson(event.RenderMessage());
        WriteSummaryHeader(root, block);
        block += '\n';
        Lumiq::Json::JsonWriter writer(Lumiq::Json::JsonWriteOptions{.indented = true});
        writer.Value(root);
        block += writer.Take();
        block += '\n';
    } catch (const std::exception&) {
        // Not an envelope the pretty form can show: the event keeps its raw form.
        inner_->Format(event, output);
        return;
    }
    output += block;
}

void ReplConsoleFormatter::WriteSummaryHeader(const Lumiq::Json::JsonValue& root, std::string& output) const {
    output += "\xE2\x86\x90 ";
    // The texts are the envelope's, a client's id among them: shown with their control characters escaped.
    Lumiq::Text::AppendWithVisibleControls(output, TryString(root, "kind").value_or("?"));
    // An id or method that is no string is left out without an error, unlike an "ok" of the wrong
    // type.
    if (const auto id = TryString(root, "id")) {
        output += "  id=";
        Lumiq::Text::AppendWithVisibleControls(output, *id);
    }
    if (const auto method = TryString(root, "method")) {
        output += "  method=";
        Lumiq::Text::AppendWithVisibleControls(output, *method);
    }
    const Lumiq::Json::JsonValue* ok = root.IsObject() ? root.Find("ok") : nullptr;
    // A missing or null "ok" only drops this part. A text such as "true" throws, which Format
    // catches and answers with the inner form.
    if (ok != nullptr && !ok->IsNull()) {
        if (!ok->IsBool()) {
            throw std::invalid_argument("ok");
        }
        output += ok->GetBool() ? "  ok=true" : "  ok=false";
    }
    // The running dispatch comes first, because the stored time still belongs to the one before
    // it. A running time of 0 is shown as "(0ms)", while a stored 0 is left out, since it gives no
    // time worth showing.
    std::optional<std::int64_t> elapsedMs = state_->ActiveDispatchElapsedMs();
    if (!elapsedMs && state_->LastDispatchElapsedMs() > 0) {
        elapsedMs = state_->LastDispatchElapsedMs();
    }
    if (elapsedMs) {
        output += "  (" + std::to_string(*elapsedMs) + "ms)";
    }
}

std::optional<std::string> ReplConsoleFormatter::TryString(const Lumiq::Json::JsonValue& root,
                                                           std::string_view name) {
    const Lumiq::Json::JsonValue* member = root.IsObject() ? root.Find(name) : nullptr;
    if (member == nullptr || !member->IsString()) {
        return std::nullopt;
    }
    return member->GetString();
}

}  // namespace Lumiqhost::Diagnostics::Repl::Output
