// The wire codec against a plain RapidJSON round trip: read an echo request from
// its text and write its echo response. The baseline parses the same text into a
// RapidJSON Document and writes the same response members with a RapidJSON Writer.
// Prints the ratio ours/baseline (target: at most 1.4 in the release preset).

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "protocol/json/LumiqJsonContext.hpp"
#include "protocol/request/EchoCmdRequest.hpp"
#include "protocol/response/EchoCmdResponse.hpp"

namespace {

using LumiqServerApi::Abstraction::Enum::CmdResultType;
using LumiqServerApi::Json::LumiqJsonContext;
using LumiqServerApi::Request::EchoCmdRequest;
using LumiqServerApi::Response::EchoCmdResponse;

const std::string kRequest =
    R"({"Type":"CommandRequest","Cmd":"echo_cmd","ClientId":"studio-app-7f3a","ClientSeqId":1042,)"
    R"("CmdReqData":"connection check from the capture station"})";

void BM_Ours(benchmark::State& state) {
    const LumiqJsonContext& codec = LumiqJsonContext::Default();
    for (auto _ : state) {
        auto request = codec.Read<std::shared_ptr<EchoCmdRequest>>(kRequest);
        EchoCmdResponse response(
            {request->ClientId(), request->ClientSeqId(), CmdResultType::Ok, "", request->CmdReqData()});
        std::string out = codec.WriteMessage(response);
        benchmark::DoNotOptimize(out);
    }
}

void BM_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(kRequest.data(), kRequest.size());
        const rapidjson::Value& clientId = doc["ClientId"];
        const rapidjson::Value& data = doc["CmdReqData"];
        int seq = doc.HasMember("ClientSeqId") ? doc["ClientSeqId"].GetInt() : 0;
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        writer.Key("Type");
        writer.String("CommandResponse");
        writer.Key("ClientId");
        writer.String(clientId.GetString(), clientId.GetStringLength());
        writer.Key("ClientSeqId");
        writer.Int(seq);
        writer.Key("Cmd");
        writer.String("echo_cmd");
        writer.Key("CmdResult");
        writer.String("Ok");
        writer.Key("Message");
        writer.String("");
        writer.Key("CmdResData");
        writer.String(data.GetString(), data.GetStringLength());
        writer.EndObject();
        std::string out(buffer.GetString(), buffer.GetSize());
        benchmark::DoNotOptimize(out);
    }
}

// Repetitions run interleaved in random order, and the ratio compares medians,
// so that a burst of other load on the machine does not land on one side only.
constexpr int kRepetitions = 9;
constexpr double kTargetRatio = 1.4;
BENCHMARK(BM_Ours)->Repetitions(kRepetitions)->MinTime(0.2)->ReportAggregatesOnly(true);
BENCHMARK(BM_Baseline)->Repetitions(kRepetitions)->MinTime(0.2)->ReportAggregatesOnly(true);

// Keeps each benchmark's median CPU time per iteration for the ratio (CPU rather
// than wall time, so that other load on the machine weighs less).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                perIteration_[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double PerIteration(const std::string& name) const {
        auto it = perIteration_.find(name);
        return it == perIteration_.end() ? 0.0 : it->second;
    }

  private:
    std::map<std::string, double> perIteration_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = reporter.PerIteration("BM_Ours");
    double baseline = reporter.PerIteration("BM_Baseline");
    if (ours > 0 && baseline > 0) {
        const double ratio = ours / baseline;
        std::printf("codec ratio ours/baseline: %.2f (target at most %.1f) %s\n", ratio, kTargetRatio,
                    ratio <= kTargetRatio ? "OK" : "OVER TARGET");
    }
    benchmark::Shutdown();
    return 0;
}
