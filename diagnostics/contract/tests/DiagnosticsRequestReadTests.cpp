#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json/JsonReader.hpp"
#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/contract/requests/ReadDiagnosticsRequest.hpp"
#include "diagnostics/contract/requests/SelectCameraRequest.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Requests {
namespace {

// What a read gave: a failure, no request (the literal null), or the three members
// with the parameters as compact JSON.
struct ReadOutcome {
    bool failed = false;
    bool present = false;
    std::optional<std::string> id;
    std::optional<std::string> method;
    std::optional<std::string> parameters;

    bool operator==(const ReadOutcome&) const = default;
};

void PrintTo(const ReadOutcome& o, std::ostream* os) {
    auto show = [](const std::optional<std::string>& v) { return v ? "'" + *v + "'" : std::string("none"); };
    *os << (o.failed    ? "failed"
            : o.present ? "request"
                        : "no request")
        << " id=" << show(o.id) << " method=" << show(o.method) << " parameters=" << show(o.parameters);
}

ReadOutcome Read(const std::string& text) {
    ReadOutcome outcome;
    try {
        std::optional<DiagnosticsApiRequest> request = ReadDiagnosticsRequest(text);
        if (request) {
            outcome.present = true;
            outcome.id = request->Id();
            outcome.method = request->Method();
            if (request->Parameters()) {
                outcome.parameters = request->Parameters()->ToJsonText();
            }
        }
    } catch (const Lumiq::Json::JsonReadException& e) {
        EXPECT_NE(std::string(e.what()), "");
        outcome.failed = true;
    }
    return outcome;
}

ReadOutcome Request(std::optional<std::string> id, std::optional<std::string> method,
                    std::optional<std::string> parameters = std::nullopt) {
    return ReadOutcome{false, true, std::move(id), std::move(method), std::move(parameters)};
}
const ReadOutcome kFailed{true, false, {}, {}, {}};
const ReadOutcome kNoRequest{false, false, {}, {}, {}};

std::string Nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(DiagnosticsRequestReadTest, ReadsEachKindOfLine) {
    struct Case {
        std::string text;
        ReadOutcome expected;
    };
    const Case cases[] = {
        // Valid requests.
        {R"({"id":"1","method":"ping"})", Request("1", "ping")},
        {R"({"id":"7","method":"select_camera","parameters":{"index":1, "port" : "usb:1"}})",
         Request("7", "select_camera", R"({"index":1,"port":"usb:1"})")},
        {" {\"method\":\"ping\"}\t", Request(std::nullopt, "ping")},
        {R"({"id":"","method":"ping"})", Request("", "ping")},
        {R"({"id":null,"method":"ping","parameters":null})", Request(std::nullopt, "ping")},
        // Parameters of any kind are kept as they are.
        {R"({"method":"m","parameters":"text"})", Request(std::nullopt, "m", R"("text")")},
        {R"({"method":"m","parameters":12.50})", Request(std::nullopt, "m", "12.50")},
        {R"({"method":"m","parameters":[1,{"a":[]}]})", Request(std::nullopt, "m", R"([1,{"a":[]}])")},
        // Undeclared members are ignored; a repeated member: the last one wins.
        {R"({"id":"1","method":"ping","extra":{"deep":[1,2]},"kind":"x"})", Request("1", "ping")},
        {R"({"method":"a","method":"b"})", Request(std::nullopt, "b")},
        // Missing or null method: still a request; the caller rejects it.
        {R"({"id":"1"})", Request("1", std::nullopt)},
        {R"({"id":"1","method":null})", Request("1", std::nullopt)},
        {"{}", Request(std::nullopt, std::nullopt)},
        // Member names are case-sensitive.
        {R"({"Id":"1","Method":"ping","PARAMETERS":{}})", Request(std::nullopt, std::nullopt)},
        {R"({"id":"1","Method":"ping"})", Request("1", std::nullopt)},
        // The literal null is no request at all.
        {"null", kNoRequest},
        {" null ", kNoRequest},
        // Wrong types.
        {R"({"id":5,"method":"ping"})", kFailed},
        {R"({"id":"1","method":true})", kFailed},
        {R"({"id":"1","method":["ping"]})", kFailed},
        {"[]", kFailed},
        {"42", kFailed},
        {R"("ping")", kFailed},
        // Not JSON, or more than one value.
        {"", kFailed},
        {"{", kFailed},
        {R"({"method":"ping"} {"method":"ping"})", kFailed},
        {R"({"method":"ping"}x)", kFailed},
        {R"({"method":"ping",})", kFailed},
        {R"({"method":"ping" /* c */})", kFailed},
        {R"({'method':'ping'})", kFailed},
        // Nesting: 64 levels are read, 65 are not.
        {R"({"method":"m","parameters":)" + Nested(63) + "}", Request(std::nullopt, "m", Nested(63))},
        {R"({"method":"m","parameters":)" + Nested(64) + "}", kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Read(c.text), c.expected);
    }
}

TEST(DiagnosticsRequestReadTest, FailureNamesTheProblemAndWhere) {
    try {
        ReadDiagnosticsRequest(R"({"method":"ping","id":5})");
        FAIL() << "a number was read as the id";
    } catch (const Lumiq::Json::JsonReadException& e) {
        EXPECT_EQ(e.Path(), "$.id");
        EXPECT_EQ(e.BytePositionInLine(), 22u);
    }
}

TEST(DiagnosticsRequestReadTest, SelectCameraParametersAreReadStrictly) {
    struct Case {
        const char* text;
        bool fails;
        std::optional<std::int32_t> index;
        std::optional<std::string> port;
        std::optional<std::string> model;
    };
    const Case cases[] = {
        {R"({"index":2})", false, 2, std::nullopt, std::nullopt},
        {R"({"port":"usb:001,004","model":"EOS R5","other":1})", false, std::nullopt, "usb:001,004",
         "EOS R5"},
        {R"({"index":null})", false, std::nullopt, std::nullopt, std::nullopt},
        {R"({"Index":1,"PORT":"x"})", false, std::nullopt, std::nullopt, std::nullopt},
        {R"({"index":-2147483648})", false, -2147483648, std::nullopt, std::nullopt},
        {R"({"index":"1"})", true, {}, {}, {}},
        {R"({"index":1.5})", true, {}, {}, {}},
        {R"({"index":1e0})", true, {}, {}, {}},
        {R"({"index":2147483648})", true, {}, {}, {}},
        {R"({"port":7})", true, {}, {}, {}},
        {R"({"model":false})", true, {}, {}, {}},
        {R"([1])", true, {}, {}, {}},
    };
    const auto& codec = Json::DiagnosticsJsonContext::Default();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The way a method gets its parameters: from the request's raw value.
        std::optional<DiagnosticsApiRequest> request =
            ReadDiagnosticsRequest(std::string(R"({"method":"select_camera","parameters":)") + c.text + "}");
        ASSERT_TRUE(request && request->Parameters());
        if (c.fails) {
            EXPECT_THROW(codec.Deserialize<SelectCameraRequest>(request->Parameters()->Value()),
                         Lumiq::Json::JsonReadException);
            continue;
        }
        SelectCameraRequest parsed = codec.Deserialize<SelectCameraRequest>(request->Parameters()->Value());
        EXPECT_EQ(parsed.Index(), c.index);
        EXPECT_EQ(parsed.Port(), c.port);
        EXPECT_EQ(parsed.Model(), c.model);
    }
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Contracts::Requests
