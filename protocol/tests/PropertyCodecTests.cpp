#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "protocol/common/PropertyValue.hpp"
#include "protocol/json/IPropertyValueJsonConverter.hpp"
#include "protocol/json/LumiqJsonContext.hpp"
#include "protocol/json/PropertyDescriptionJsonConverter.hpp"
#include "protocol/request/PropertySetRequest.hpp"
#include "protocol/response/PropertyDescResponse.hpp"
#include "protocol/response/PropertyGetResponse.hpp"
#include "protocol/tests/CodecTestSupport.hpp"

namespace LumiqServerApi {
namespace {

using Abstraction::IPropertyValue;
using Abstraction::Enum::CmdResultType;
using Common::PropertyDescription;
using Common::PropertyValue;
using Json::LumiqJsonContext;
using Json::PropertyDescriptionJsonConverter;
using Response::PropertyDescResponse;
using Response::PropertyGetResponse;

using ValueRef = std::shared_ptr<const IPropertyValue>;
using DescriptionRef = std::shared_ptr<const PropertyDescription>;

DescriptionRef ReadDescription(const std::string& json) {
    return Codec().Read<DescriptionRef, PropertyDescriptionJsonConverter>(json);
}

std::string WriteDescription(const DescriptionRef& list) {
    return Codec().Write<DescriptionRef, PropertyDescriptionJsonConverter>(list);
}

TEST(PropertyValueCodecTest, WritesAllFourKeysAndReadsThemInAnyLetterCase) {
    ValueRef value =
        std::make_shared<PropertyValue>(PropertyValue::Fields{5, std::nullopt, true, std::nullopt});
    EXPECT_EQ(Codec().Write(value),
              R"({"ValueInt":5,"ValueStr":null,"isValueIntSet":true,"isValueStrSet":null})");

    ValueRef empty = Codec().Read<ValueRef>("{}");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(*dynamic_cast<const PropertyValue*>(empty.get()), PropertyValue());

    ValueRef cased =
        Codec().Read<ValueRef>(R"({"IsValueIntSet":false,"ISVALUESTRSET":true,"valuestr":"1/250"})");
    EXPECT_EQ(cased->IsValueIntSet(), false);
    EXPECT_EQ(cased->IsValueStrSet(), true);
    EXPECT_EQ(cased->ValueStr(), "1/250");
    EXPECT_EQ(Codec().Read<ValueRef>("null"), nullptr);
    EXPECT_NE(ReadError([] { Codec().Read<ValueRef>(R"({"ValueInt":1.5})"); }), "no error");
    EXPECT_NE(ReadError([] { Codec().Read<ValueRef>(R"({"isValueIntSet":"true"})"); }), "no error");
}

// A set request carrying an empty value object reads (the camera operation then
// refuses it); one without PropertyValue fails the required check.
TEST(PropertyValueCodecTest, SetRequestNeedsTheMemberButNotItsContent) {
    auto request = Codec().Read<std::shared_ptr<Request::PropertySetRequest>>(
        R"({"ClientId":"c","CmdReqData":"","Camera":{"CameraId":0,"ServiceId":1},"PropertyId":"Tv","PropertyValue":{}})");
    ASSERT_NE(request->PropertyValue(), nullptr);
    EXPECT_FALSE(request->PropertyValue()->ValueInt().has_value());
    EXPECT_EQ(
        ReadError([] {
            Codec().Read<std::shared_ptr<Request::PropertySetRequest>>(
                R"({"ClientId":"c","CmdReqData":"","Camera":{"CameraId":0,"ServiceId":1},"PropertyId":"Tv"})");
        }),
        "JSON deserialization for type 'LumiqServerApi.Request.PropertySetRequest' was missing required "
        "properties including: 'PropertyValue'.");
}

TEST(PropertyValueCodecTest, GetResponsesCompareTheirValuesByMembers) {
    auto value = [](std::int64_t n) {
        return std::make_shared<PropertyValue>(PropertyValue::Fields{n, "ISO 100", true, true});
    };
    PropertyGetResponse a({"c", 1, CmdResultType::Ok, "", value(72)});
    PropertyGetResponse b({"c", 1, CmdResultType::Ok, "", value(72)});
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == PropertyGetResponse({"c", 1, CmdResultType::Ok, "", value(73)}));
    EXPECT_FALSE(a == PropertyGetResponse({"c", 1, CmdResultType::Ok, "", nullptr}));
    EXPECT_EQ(PropertyGetResponse({"c", 1, CmdResultType::Ok, "", nullptr}),
              PropertyGetResponse({"c", 1, CmdResultType::Ok, "", nullptr}));
    EXPECT_EQ(
        a.ToString(),
        "PropertyGetResponse { Type = CommandResponse, ClientId = c, ClientSeqId = 1, Cmd = PropertyGet, "
        "CmdResult = Ok, Message = , PropertyValue = PropertyValue { ValueInt = 72, ValueStr = ISO 100, "
        "isValueIntSet = True, isValueStrSet = True } }");
}

TEST(PropertyDescriptionCodecTest, WritesPairsAndReadsThemBack) {
    auto list = std::make_shared<PropertyDescription>(
        PropertyDescription{{1, "One"}, {2, std::nullopt}, {18446744073709551615u, "\"max\""}});
    EXPECT_EQ(WriteDescription(list), R"([[1,"One"],[2,null],[18446744073709551615,"\u0022max\u0022"]])");
    EXPECT_EQ(WriteDescription(std::make_shared<PropertyDescription>()), "[]");
    EXPECT_EQ(WriteDescription(nullptr), "null");

    DescriptionRef read = ReadDescription(R"([[1,"One"],[2,null]])");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, (PropertyDescription{{1, "One"}, {2, ""}}));
    EXPECT_EQ(WriteDescription(read), R"([[1,"One"],[2,""]])");
    EXPECT_TRUE(ReadDescription("[]")->empty());
    EXPECT_EQ(ReadDescription("null"), nullptr);
    EXPECT_EQ(ReadDescription(R"([[18446744073709551615,"x"]])")->at(0).IntegralValue, 18446744073709551615u);
}

struct DescriptionErrorCase {
    const char* json;
    const char* messageStart;
};

class PropertyDescriptionReadErrorTest : public ::testing::TestWithParam<DescriptionErrorCase> {};

TEST_P(PropertyDescriptionReadErrorTest, FailsWithTheConverterMessage) {
    std::string message = ReadError([] { ReadDescription(GetParam().json); });
    EXPECT_EQ(message.substr(0, std::string(GetParam().messageStart).size()), GetParam().messageStart)
        << message;
}

constexpr const char* kConversion = "The JSON value could not be converted to ";
constexpr const char* kTooMuch =
    "The converter 'LumiqServerApi.Json.PropertyDescriptionJsonConverter' read too much or not enough. Path: "
    "$";
constexpr const char* kNotTuple = "Expected StartArray token for tuple item deserialization";
constexpr const char* kNotList = "Expected StartArray token for PropertyDescription deserialization";

INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyDescriptionReadErrorTest,
    ::testing::Values(
        DescriptionErrorCase{R"([[-1,"x"]])", kConversion},
        DescriptionErrorCase{R"([[1.0,"x"]])", kConversion},
        DescriptionErrorCase{R"([[1e2,"x"]])", kConversion},
        DescriptionErrorCase{R"([["1","x"]])", kConversion},
        DescriptionErrorCase{R"([[18446744073709551616,"x"]])", kConversion},
        DescriptionErrorCase{R"([[1,2]])", kConversion}, DescriptionErrorCase{R"([[1,true]])", kConversion},
        DescriptionErrorCase{R"([[1]])", kConversion}, DescriptionErrorCase{R"([[]])", kConversion},
        DescriptionErrorCase{R"([[[1],"x"]])", kConversion}, DescriptionErrorCase{R"([[1,"x",3]])", kTooMuch},
        DescriptionErrorCase{R"([[1,"x",[]]])", kTooMuch},
        DescriptionErrorCase{R"([[1,"x",[2,"y"]]])", kNotTuple},
        DescriptionErrorCase{R"([[1,"x",{}]])", kNotTuple}, DescriptionErrorCase{"[1]", kNotTuple},
        DescriptionErrorCase{"[{}]", kNotTuple}, DescriptionErrorCase{R"([[1,"x"],"y"])", kNotTuple},
        DescriptionErrorCase{"{}", kNotList}, DescriptionErrorCase{R"("x")", kNotList},
        DescriptionErrorCase{"5", kNotList}));

// Inside a message the member names its converter; it must be present but may be null.
TEST(PropertyDescriptionCodecTest, DescribeResponseReadsTheListThroughItsMember) {
    auto response = Codec().Read<std::shared_ptr<PropertyDescResponse>>(
        R"({"ClientId":"c","Message":"","PropertyDescription":[[0,"Auto"],[72,"ISO 100"]]})");
    EXPECT_EQ(response->CmdResult(), CmdResultType::Ok);
    EXPECT_EQ(*response->PropertyDescription(), (PropertyDescription{{0, "Auto"}, {72, "ISO 100"}}));
    EXPECT_EQ(Codec()
                  .Read<std::shared_ptr<PropertyDescResponse>>(
                      R"({"ClientId":"c","Message":"","PropertyDescription":null})")
                  ->PropertyDescription(),
              nullptr);
    EXPECT_EQ(
        ReadError(
            [] { Codec().Read<std::shared_ptr<PropertyDescResponse>>(R"({"ClientId":"c","Message":""})"); }),
        "JSON deserialization for type 'LumiqServerApi.Response.PropertyDescResponse' was missing required "
        "properties including: 'PropertyDescription'.");
    EXPECT_EQ(
        ReadError([] {
            Codec().Read<std::shared_ptr<PropertyDescResponse>>(
                R"({"ClientId":"c","Message":"","PropertyDescription":[[1,"x",3]]})");
        }),
        "The converter 'LumiqServerApi.Json.PropertyDescriptionJsonConverter' read too much or not enough. "
        "Path: $.PropertyDescription | LineNumber: 0 | BytePositionInLine: 51.");

    // Two lists with the same pairs are different lists.
    auto list = std::make_shared<PropertyDescription>(PropertyDescription{{1, "a"}});
    PropertyDescResponse a({"c", 0, CmdResultType::Ok, "", list});
    EXPECT_EQ(a, a.With([](auto&) {}));
    EXPECT_FALSE(
        a == PropertyDescResponse({"c", 0, CmdResultType::Ok, "",
                                   std::make_shared<PropertyDescription>(PropertyDescription{{1, "a"}})}));
}

// The console's describe instance prints the same pairs, indented.
TEST(PropertyDescriptionCodecTest, ConsoleInstancePrintsPairsIndented) {
    LumiqJsonContext console = LumiqJsonContext::IndentedWithoutConverters();
    auto list = std::make_shared<PropertyDescription>(PropertyDescription{{1, "a"}, {2, "b"}});
    EXPECT_EQ((console.Write<DescriptionRef, PropertyDescriptionJsonConverter>(list)),
              "[\n  [\n    1,\n    \"a\"\n  ],\n  [\n    2,\n    \"b\"\n  ]\n]");
    ValueRef value = std::make_shared<PropertyValue>(PropertyValue::Fields{5, "x", true, false});
    EXPECT_EQ(console.Write(value),
              "{\n  \"ValueInt\": 5,\n  \"ValueStr\": \"x\",\n  \"isValueIntSet\": true,\n  "
              "\"isValueStrSet\": false\n}");
}

}  // namespace
}  // namespace LumiqServerApi
