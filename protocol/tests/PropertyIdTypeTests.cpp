#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/abstraction/PropertyIdType.hpp"
#include "protocol/json/LumiqJsonContext.hpp"
#include "protocol/json/PropertyIdTypeJsonConverter.hpp"
#include "protocol/request/PropertyDescRequest.hpp"
#include "protocol/request/PropertyGetRequest.hpp"
#include "protocol/request/PropertySetRequest.hpp"
#include "protocol/tests/CodecTestSupport.hpp"

namespace LumiqServerApi {
namespace {

using Abstraction::PropertyIdType;
using Json::LumiqJsonContext;

std::vector<std::pair<std::string, std::string>> Names(auto all) {
    std::vector<std::pair<std::string, std::string>> names;
    for (const PropertyIdType* id : all) {
        names.emplace_back(id->Name(), id->JsonName());
    }
    return names;
}

TEST(PropertyIdTypeTest, SetsListTheirIdentifiersInTableOrder) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Names(PropertyIdType::GetOnly::All()),
              (Pairs{{"Record", "Record"}, {"AeMode", "AEMode"}, {"BatteryLevel", "BatteryLevel"}}));
    EXPECT_EQ(Names(PropertyIdType::GetOnlyString::All()), (Pairs{{"FirmwareVersion", "FirmwareVersion"},
                                                                  {"LensName", "LensName"},
                                                                  {"ProductName", "ProductName"}}));
    EXPECT_EQ(Names(PropertyIdType::Settable::All()), (Pairs{{"IsoSpeed", "ISOSpeed"},
                                                             {"Tv", "Tv"},
                                                             {"Av", "Av"},
                                                             {"WhiteBalance", "WhiteBalance"},
                                                             {"ImageQuality", "ImageQuality"},
                                                             {"AfMode", "AFMode"},
                                                             {"PowerZoomSpeed", "PowerZoom_Speed"},
                                                             {"ContinuousAfMode", "ContinuousAfMode"},
                                                             {"EvfAfMode", "Evf_AFMode"}}));
    // Each enumeration yields the same shared objects as the static members.
    EXPECT_EQ(PropertyIdType::Settable::All()[0], &PropertyIdType::Settable::IsoSpeed());
    EXPECT_EQ(PropertyIdType::Settable::All()[8], &PropertyIdType::Settable::EvfAfMode());
    EXPECT_EQ(PropertyIdType::GetOnly::All()[1], &PropertyIdType::GetOnly::AeMode());
    EXPECT_EQ(PropertyIdType::GetOnlyString::All()[0], &PropertyIdType::GetOnlyString::FirmwareVersion());
    EXPECT_EQ(PropertyIdType::Settable::IsoSpeed().ToString(), "IsoSpeed");
}

TEST(PropertyIdTypeTest, FirstUseFromManyThreadsMakesOneSetOfObjects) {
    std::vector<const PropertyIdType*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = Json::PropertyIdTypeJsonConverter::Find("Tv"); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const PropertyIdType* id : seen) {
        EXPECT_EQ(id, &PropertyIdType::Settable::Tv());
    }
}

// Every identifier written and read back is the same object, in a member of any
// declared type that admits it.
TEST(PropertyIdTypeTest, EveryIdentifierTravelsAsItsJsonName) {
    std::vector<const PropertyIdType*> all;
    for (const auto* id : PropertyIdType::GetOnly::All())
        all.push_back(id);
    for (const auto* id : PropertyIdType::GetOnlyString::All())
        all.push_back(id);
    for (const auto* id : PropertyIdType::Settable::All())
        all.push_back(id);
    for (const PropertyIdType* id : all) {
        std::string written = Codec().Write(id);
        EXPECT_EQ(written, "\"" + id->JsonName() + "\"");
        EXPECT_EQ(Codec().Read<const PropertyIdType*>(written), id);
    }
    EXPECT_EQ(Codec().Write<const PropertyIdType*>(nullptr), "null");
    EXPECT_EQ(Codec().Write(&PropertyIdType::Settable::IsoSpeed()), "\"ISOSpeed\"");
    EXPECT_EQ(Codec().Read<const PropertyIdType*>(R"("\u0041v")"), &PropertyIdType::Settable::Av());
    EXPECT_EQ(Codec().Read<const PropertyIdType*>(R"("")"), nullptr);
    EXPECT_EQ(Codec().Read<const PropertyIdType*>("null"), nullptr);
    EXPECT_EQ(Codec().Read<const PropertyIdType::Settable*>(R"("")"), nullptr);
    EXPECT_EQ(Codec().Read<const PropertyIdType::Settable*>("null"), nullptr);
}

struct IdErrorCase {
    const char* json;
    const char* message;
};

class PropertyIdReadErrorTest : public ::testing::TestWithParam<IdErrorCase> {};

TEST_P(PropertyIdReadErrorTest, FailsWithTheConverterMessage) {
    EXPECT_EQ(ReadError([] { Codec().Read<const PropertyIdType*>(GetParam().json); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PropertyIdReadErrorTest,
    ::testing::Values(IdErrorCase{R"("AeMode")", "Unknown PropertyIdType JsonName: AeMode"},
                      IdErrorCase{R"("aemode")", "Unknown PropertyIdType JsonName: aemode"},
                      IdErrorCase{R"("IsoSpeed")", "Unknown PropertyIdType JsonName: IsoSpeed"},
                      IdErrorCase{R"("PowerZoomSpeed")", "Unknown PropertyIdType JsonName: PowerZoomSpeed"},
                      IdErrorCase{R"("EvfAfMode")", "Unknown PropertyIdType JsonName: EvfAfMode"},
                      IdErrorCase{R"(" Av")", "Unknown PropertyIdType JsonName:  Av"},
                      IdErrorCase{"5", "Expected string token for PropertyIdType deserialization"},
                      IdErrorCase{"true", "Expected string token for PropertyIdType deserialization"},
                      IdErrorCase{"{}", "Expected string token for PropertyIdType deserialization"},
                      IdErrorCase{"[]", "Expected string token for PropertyIdType deserialization"}));

std::string WithPropertyId(const char* cmd, const char* id) {
    return std::string(R"({"ClientId":"c","CmdReqData":"","Cmd":")") + cmd +
           R"(","Camera":{"CameraId":0,"ServiceId":1},"PropertyValue":{},"PropertyId":)" + id + "}";
}

// The set request declares the settable set: a get-only identifier fails with the
// cast error; get and describe requests take all fifteen.
TEST(PropertyIdTypeTest, SetRequestAdmitsOnlySettableIdentifiers) {
    using Request::PropertyDescRequest;
    using Request::PropertyGetRequest;
    using Request::PropertySetRequest;
    auto set = Codec().Read<std::shared_ptr<PropertySetRequest>>(WithPropertyId("property_set", R"("Tv")"));
    EXPECT_EQ(set->PropertyId(), &PropertyIdType::Settable::Tv());

    struct Cast {
        const char* id;
        const char* set;
    };
    for (Cast c : {Cast{"Record", "GetOnly"}, Cast{"BatteryLevel", "GetOnly"}, Cast{"AEMode", "GetOnly"},
                   Cast{"ProductName", "GetOnlyString"}, Cast{"LensName", "GetOnlyString"}}) {
        std::string json = WithPropertyId("property_set", (std::string("\"") + c.id + "\"").c_str());
        EXPECT_EQ(ReadError([&] { Codec().Read<std::shared_ptr<PropertySetRequest>>(json); }),
                  std::string("Unable to cast object of type 'LumiqServerApi.Abstraction.PropertyIdType+") +
                      c.set + "' to type 'LumiqServerApi.Abstraction.PropertyIdType+Settable'.");
        auto get = Codec().Read<std::shared_ptr<PropertyGetRequest>>(json);
        EXPECT_EQ(get->PropertyId()->JsonName(), c.id);
        auto desc = Codec().Read<std::shared_ptr<PropertyDescRequest>>(json);
        EXPECT_EQ(desc->PropertyId()->JsonName(), c.id);
    }
}

// The converter belongs to the type, so the console's instances without
// converters still write a plain identifier as its JsonName; a member declared as
// the settable set falls back to an object of its two names there.
TEST(PropertyIdTypeTest, ConsoleInstanceWritesIdentifiers) {
    LumiqJsonContext console = LumiqJsonContext::IndentedWithoutConverters();
    EXPECT_EQ(console.Write<const PropertyIdType*>(&PropertyIdType::Settable::EvfAfMode()), "\"Evf_AFMode\"");
    EXPECT_EQ(console.Write<const PropertyIdType::Settable*>(&PropertyIdType::Settable::IsoSpeed()),
              "{\n  \"Name\": \"IsoSpeed\",\n  \"JsonName\": \"ISOSpeed\"\n}");
}

}  // namespace
}  // namespace LumiqServerApi
