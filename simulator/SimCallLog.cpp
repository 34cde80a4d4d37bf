#include "simulator/SimCallLog.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include "base/json/JsonWriter.hpp"
#include "simulator/SimErrorNames.hpp"

namespace Lumiq::Sim {
namespace {

void Begin(Json::JsonWriter& w, std::int64_t timeMs) {
    w.StartObject();
    w.Key("t_ms");
    w.Int64(timeMs);
    w.Key("thread");
    w.Int64(static_cast<std::int64_t>(::syscall(SYS_gettid)));
}

void WriteArgs(Json::JsonWriter& w, const SimCallLog::Args& args) {
    w.Key("args");
    w.StartObject();
    for (const auto& [name, value] : args) {
        w.Key(name);
        w.UInt64(value);
    }
    w.EndObject();
}

}  // namespace

SimCallLog::~SimCallLog() {
    Open("");
}

bool SimCallLog::Open(const std::string& path) {
    if (path == path_ && (file_ != nullptr || path.empty())) {
        return true;
    }
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    path_ = path;
    if (path.empty()) {
        return true;
    }
    file_ = std::fopen(path.c_str(), "ae");
    return file_ != nullptr;
}

void SimCallLog::Call(std::int64_t timeMs, std::string_view fn, const Args& args, std::uint64_t result) {
    if (file_ == nullptr) {
        return;
    }
    Json::JsonWriter w;
    Begin(w, timeMs);
    w.Key("fn");
    w.String(fn);
    WriteArgs(w, args);
    w.Key("result");
    w.UInt64(result);
    if (fn != "EdsRetain" && fn != "EdsRelease") {
        w.Key("error");
        w.String(ErrorName(static_cast<std::uint32_t>(result)));
    }
    w.EndObject();
    WriteLine(w.Take());
}

void SimCallLog::Callback(std::int64_t timeMs, std::string_view kind, const Args& args,
                          std::uint32_t returned) {
    if (file_ == nullptr) {
        return;
    }
    Json::JsonWriter w;
    Begin(w, timeMs);
    w.Key("callback");
    w.String(kind);
    WriteArgs(w, args);
    w.Key("returned");
    w.UInt64(returned);
    w.EndObject();
    WriteLine(w.Take());
}

void SimCallLog::Violation(std::int64_t timeMs, std::string_view text) {
    if (file_ == nullptr) {
        return;
    }
    Json::JsonWriter w;
    Begin(w, timeMs);
    w.Key("violation");
    w.String(text);
    w.EndObject();
    WriteLine(w.Take());
}

void SimCallLog::Note(std::int64_t timeMs, std::string_view text) {
    if (file_ == nullptr) {
        return;
    }
    Json::JsonWriter w;
    Begin(w, timeMs);
    w.Key("note");
    w.String(text);
    w.EndObject();
    WriteLine(w.Take());
}

void SimCallLog::WriteLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

}  // namespace Lumiq::Sim
