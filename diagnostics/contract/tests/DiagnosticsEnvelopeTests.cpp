#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json/JsonReader.hpp"
#include "base/json/JsonWriter.hpp"
#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/contract/requests/DiagnosticsApiRequest.hpp"
#include "diagnostics/contract/results/PingResult.hpp"
#include "diagnostics/contract/results/ReadyEventData.hpp"
#include "diagnostics/contract/results/common/DiagnosticsApiEvent.hpp"
#include "diagnostics/contract/results/common/DiagnosticsApiResponse.hpp"
#include "diagnostics/contract/results/error/DiagnosticsApiErrorResponse.hpp"
#include "diagnostics/contract/results/speedtest/DiagEvent.hpp"
#include "diagnostics/contract/results/storage/DownloadFileResult.hpp"

namespace Lumiqhost::Diagnostics::Contracts {
namespace {

using namespace std::chrono;
using Json::DiagnosticsJsonContext;
using Json::UtcDateTime;
using Results::Common::DiagnosticsApiEvent;
using Results::Common::DiagnosticsApiResponse;
using Results::Error::DiagnosticsApiError;
using Results::Error::DiagnosticsApiErrorResponse;

UtcDateTime At(int y, unsigned mo, unsigned d, int h, int mi, int s, milliseconds ms = milliseconds{0}) {
    return UtcDateTime(sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} + ms);
}

const DiagnosticsJsonContext& Codec() {
    return DiagnosticsJsonContext::Default();
}

// The codec is asked only for the types it knows (and records that may be null).
static_assert(Json::DiagnosticsJsonType<DiagnosticsApiResponse>);
static_assert(Json::DiagnosticsJsonType<std::optional<Requests::DiagnosticsApiRequest>>);
static_assert(Json::DiagnosticsJsonType<std::vector<Json::RawJson>>);
static_assert(!Json::DiagnosticsJsonType<std::map<std::string, std::string>>);
static_assert(!Json::DiagnosticsJsonType<std::vector<DiagnosticsApiResponse>>);
static_assert(!Json::DiagnosticsJsonType<float>);

// Types the converters have no arm for.
class UnlistedResult final : public Results::Common::IDiagnosticsApiResult {};
class UnlistedData final : public Results::Common::IDiagnosticsApiData {};

TEST(DiagnosticsEnvelopeTest, GoldenBytesOfEachEnvelopeKind) {
    struct Case {
        const char* name;
        std::string written;
        const char* expected;
    };
    const Case cases[] = {
        {"response",
         Codec().Serialize(DiagnosticsApiResponse(
             "req-1", std::make_shared<Results::PingResult>(At(2024, 5, 6, 7, 8, 9, milliseconds{120})))),
         R"({"id":"req-1","result":{"timestampUtc":"2024-05-06T07:08:09.12Z"},"kind":"response","ok":true,)"
         R"("method":null,"error":null,"data":null})"},
        {"error",
         Codec().Serialize(DiagnosticsApiErrorResponse(
             "unknown_1", DiagnosticsApiError("invalid_request", "Request must include a method."))),
         R"({"id":"unknown_1","error":{"code":"invalid_request","message":"Request must include a method."},)"
         R"("kind":"response","ok":false,"method":null,"result":null,"data":null})"},
        {"ready event",
         Codec().Serialize(
             DiagnosticsApiEvent("ready", std::make_shared<Results::ReadyEventData>(
                                              "1.2.3", true, Results::Common::RuntimeSupportInfo(true, true),
                                              std::vector<std::string>{"get_build_info", "ping"}))),
         R"({"method":"ready","data":{"apiVersion":"1.2.3","cameraConnected":true,)"
         R"("runtimeSupport":{"downloadFile":true,"runSpeedTest":true},"capabilities":["get_build_info","ping"]},)"
         R"("kind":"event","id":null,"ok":null,"result":null,"error":null})"},
        {"diag_event",
         Codec().Serialize(DiagnosticsApiEvent(
             "diag_event", std::make_shared<Results::SpeedTest::DiagEvent>(
                               At(2024, 5, 6, 7, 8, 9), "STEP_START", "info", "Starting capture",
                               std::string("0123456789abcdef0123456789abcdef"), std::nullopt))),
         R"({"method":"diag_event","data":{"ts":"2024-05-06T07:08:09Z","type":"STEP_START","severity":"info",)"
         R"("message":"Starting capture","spanId":"0123456789abcdef0123456789abcdef","cameraId":null},)"
         R"("kind":"event","id":null,"ok":null,"result":null,"error":null})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.written, c.expected);
    }
}

TEST(DiagnosticsEnvelopeTest, NullPayloadsAreWrittenAsNull) {
    EXPECT_EQ(
        Codec().Serialize(DiagnosticsApiResponse("a", nullptr)),
        R"({"id":"a","result":null,"kind":"response","ok":true,"method":null,"error":null,"data":null})");
    EXPECT_EQ(
        Codec().Serialize(DiagnosticsApiEvent("ready", nullptr)),
        R"({"method":"ready","data":null,"kind":"event","id":null,"ok":null,"result":null,"error":null})");
}

TEST(DiagnosticsEnvelopeTest, TextsAreWrittenWithHtmlSafeEscapes) {
    const std::string message = "a<b&c'd\"e>f+g`h \xC3\xA9 \xF0\x9F\x98\x80 \\ \n\t\x01";
    EXPECT_EQ(
        Codec().Serialize(DiagnosticsApiError("x", message)),
        R"({"code":"x","message":"a\u003Cb\u0026c\u0027d\u0022e\u003Ef\u002Bg\u0060h \u00E9 \uD83D\uDE00 \\ \n\t\u0001"})");
}

TEST(DiagnosticsEnvelopeTest, ConvertersRefuseTypesWithoutADispatchArm) {
    try {
        Codec().Serialize(DiagnosticsApiResponse("a", std::make_shared<UnlistedResult>()));
        FAIL() << "an unlisted result was written";
    } catch (const Lumiq::Json::JsonWriteException& e) {
        EXPECT_STREQ(
            e.what(),
            "No JsonTypeInfo dispatch registered for UnlistedResult. Add a switch arm in "
            "DiagnosticsApiResultConverter and a [JsonSerializable] entry in DiagnosticsJsonContext.");
    }
    try {
        Codec().Serialize(DiagnosticsApiEvent("ready", std::make_shared<UnlistedData>()));
        FAIL() << "an unlisted payload was written";
    } catch (const Lumiq::Json::JsonWriteException& e) {
        EXPECT_STREQ(e.what(),
                     "No JsonTypeInfo dispatch registered for UnlistedData. Add a switch arm in "
                     "DiagnosticsApiDataConverter and a [JsonSerializable] entry in DiagnosticsJsonContext.");
    }
}

TEST(DiagnosticsEnvelopeTest, InterfaceMembersCannotBeRead) {
    struct Case {
        std::string (*read)(const char*);
        const char* text;
        const char* error;
    };
    auto readResponse = [](const char* text) {
        return Codec().Deserialize<DiagnosticsApiResponse>(text).Id();
    };
    auto readEvent = [](const char* text) { return Codec().Deserialize<DiagnosticsApiEvent>(text).Method(); };
    const Case cases[] = {
        {readResponse, R"({"id":"a","result":{"timestampUtc":"2024-05-06T07:08:09Z"}})",
         "Deserialization of IDiagnosticsApiResult is not supported."},
        {readEvent, R"({"method":"ready","data":{}})",
         "Deserialization of IDiagnosticsApiData is not supported."},
        // A null member is null without reaching the converter.
        {readResponse, R"({"id":"a","result":null,"kind":"x"})", nullptr},
        {readEvent, R"({"method":"ready","data":null})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.error == nullptr) {
            EXPECT_NO_THROW(c.read(c.text));
            continue;
        }
        try {
            c.read(c.text);
            FAIL() << "read an interface member";
        } catch (const Lumiq::Json::JsonReadException& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(DiagnosticsEnvelopeTest, NonFiniteNumbersCannotBeWritten) {
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        auto result =
            std::make_shared<Results::Storage::DownloadFileResult>("vol", "a.jpg", 1, 1, bad, "/tmp/a.jpg");
        EXPECT_THROW(Codec().Serialize(DiagnosticsApiResponse("a", result)), Lumiq::Json::JsonWriteException);
    }
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Contracts
