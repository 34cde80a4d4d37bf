#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "protocol/common/Camera.hpp"
#include "protocol/json/LumiqJsonContext.hpp"
#include "protocol/json/VolumeInfoListCodec.hpp"
#include "protocol/request/TakeCmdRequest.hpp"
#include "protocol/request/VolumeFormatRequest.hpp"
#include "protocol/response/VolumeInfo.hpp"
#include "protocol/response/VolumeListResponse.hpp"
#include "protocol/tests/CodecTestSupport.hpp"

namespace LumiqServerApi {
namespace {

using Abstraction::Enum::CmdResultType;
using Abstraction::Enum::ImageTypeType;
using Abstraction::Response::IVolumeInfo;
using Json::LumiqJsonContext;
using Request::TakeCmdRequest;
using Response::VolumeInfo;
using Response::VolumeInfoList;
using Response::VolumeListResponse;

std::string Take(const std::string& imageType) {
    return R"({"ClientId":"a","CmdReqData":"take","Camera":{"CameraId":0,"ServiceId":1})" +
           (imageType.empty() ? std::string() : ",\"ImageType\":" + imageType) + "}";
}

TEST(TakeCodecTest, AbsentImageTypeIsWrittenAsEmptyText) {
    TakeCmdRequest take({std::make_shared<Common::Camera>(Common::Camera::Fields{1, false, 5}), std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt, "c", 4, "take"});
    EXPECT_EQ(
        Codec().WriteMessage(take),
        R"({"Camera":{"CameraId":1,"Invalidated":false,"ServiceId":5},"Path":null,"File":null,)"
        R"("ImageType":"","ExpectedFileCount":null,"Type":"CommandRequest","ClientId":"c","ClientSeqId":4,)"
        R"("Cmd":"take_cmd","CmdReqData":"take"})");
}

struct ImageTypeCase {
    const char* json;
    std::optional<ImageTypeType> value;
};

class TakeImageTypeTest : public ::testing::TestWithParam<ImageTypeCase> {};

TEST_P(TakeImageTypeTest, ReadsTextInAnyLetterCaseAndEmptyAsAbsent) {
    EXPECT_EQ(Codec().Read<std::shared_ptr<TakeCmdRequest>>(Take(GetParam().json))->ImageType(),
              GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Values, TakeImageTypeTest,
                         ::testing::Values(ImageTypeCase{"", std::nullopt},
                                           ImageTypeCase{"null", std::nullopt},
                                           ImageTypeCase{R"("")", std::nullopt},
                                           ImageTypeCase{R"("MovieOn")", ImageTypeType::MovieOn},
                                           ImageTypeCase{R"("movieon")", ImageTypeType::MovieOn},
                                           ImageTypeCase{R"("MOVIEOFF")", ImageTypeType::MovieOff},
                                           ImageTypeCase{R"("fastshot")", ImageTypeType::FastShot},
                                           ImageTypeCase{R"("Picture")", ImageTypeType::Picture}));

TEST(TakeCodecTest, ImageTypeOutsideTheFourTextsFails) {
    EXPECT_EQ(ReadError([] { Codec().Read<std::shared_ptr<TakeCmdRequest>>(Take(R"("Movie")")); }),
              "Unable to convert \"Movie\" to enum ImageTypeType");
    EXPECT_EQ(ReadError([] { Codec().Read<std::shared_ptr<TakeCmdRequest>>(Take(R"(" Picture")")); }),
              "Unable to convert \" Picture\" to enum ImageTypeType");
    EXPECT_EQ(ReadError([] { Codec().Read<std::shared_ptr<TakeCmdRequest>>(Take("1")); }),
              "Unexpected token type Number when parsing nullable enum");
    EXPECT_EQ(ReadError([] { Codec().Read<std::shared_ptr<TakeCmdRequest>>(Take("[]")); }),
              "Unexpected token type StartArray when parsing nullable enum");
}

// The camera layer's own volume record: another implementation of the interface.
class CameraVolume final : public IVolumeInfo {
  public:
    const std::optional<std::string>& Name() const override { return name_; }
    std::uint64_t Size() const override { return 4096; }
    std::uint64_t FreeSpace() const override { return 1024; }

  private:
    std::optional<std::string> name_ = "SD";
};

VolumeListResponse ListOf(std::shared_ptr<const IVolumeInfo> volume) {
    return VolumeListResponse({"c", 1, CmdResultType::Ok, "", "",
                               std::make_shared<const VolumeInfoList>(VolumeInfoList{std::move(volume)})});
}

TEST(VolumeCodecTest, SocketCodecWritesOnlyVolumeInfoObjects) {
    auto volume = std::make_shared<VolumeInfo>(VolumeInfo::Fields{"SD", 18446744073709551615u, 1024});
    EXPECT_EQ(
        Codec().WriteMessage(ListOf(volume)),
        R"({"Type":"CommandResponse","ClientId":"c","ClientSeqId":1,"Cmd":"volume_list","CmdResult":"Ok",)"
        R"("Message":"","CmdResData":"","VolumeList":[{"Name":"SD","Size":18446744073709551615,"FreeSpace":1024}]})");
    EXPECT_THROW(Codec().WriteMessage(ListOf(std::make_shared<CameraVolume>())),
                 Lumiq::Json::JsonWriteException);

    // The console's instance writes any implementation from the interface's members.
    LumiqJsonContext console = LumiqJsonContext::IndentedWithoutConverters();
    auto list = std::make_shared<const VolumeInfoList>(VolumeInfoList{std::make_shared<CameraVolume>()});
    EXPECT_EQ((console.Write<std::shared_ptr<const VolumeInfoList>, Json::VolumeInfoListCodec>(list)),
              "[\n  {\n    \"Name\": \"SD\",\n    \"Size\": 4096,\n    \"FreeSpace\": 1024\n  }\n]");
}

TEST(VolumeCodecTest, ReadingNeedsEveryVolumeMember) {
    auto list = Codec().Read<std::shared_ptr<const VolumeInfoList>, Json::VolumeInfoListCodec>(
        R"([{"name":"SD","size":18446744073709551615,"FREESPACE":0},null])");
    ASSERT_EQ(list->size(), 2u);
    EXPECT_NE(dynamic_cast<const VolumeInfo*>((*list)[0].get()), nullptr);
    EXPECT_EQ((*list)[0]->Size(), 18446744073709551615u);
    EXPECT_EQ((*list)[1], nullptr);
    EXPECT_EQ(
        ReadError([] {
            Codec().Read<std::shared_ptr<const VolumeInfoList>, Json::VolumeInfoListCodec>(
                R"([{"Name":"SD","Size":1}])");
        }),
        "JSON deserialization for type 'LumiqServerApi.Response.VolumeInfo' was missing required properties "
        "including: 'FreeSpace'.");
    EXPECT_NE(ReadError([] {
                  Codec().Read<std::shared_ptr<const VolumeInfoList>, Json::VolumeInfoListCodec>(
                      R"([{"Name":"SD","Size":-1,"FreeSpace":0}])");
              }),
              "no error");
    EXPECT_EQ(
        ReadError([] {
            Codec().Read<std::shared_ptr<Request::VolumeFormatRequest>>(
                R"({"ClientId":"c","CmdReqData":"","Camera":{"CameraId":0,"ServiceId":1}})");
        }),
        "JSON deserialization for type 'LumiqServerApi.Request.VolumeFormatRequest' was missing required "
        "properties including: 'VolumeName'.");
}

// Records compare a list member by identity: equal only when they share the list.
TEST(VolumeCodecTest, ResponsesShareListsForEquality) {
    auto volume = std::make_shared<VolumeInfo>(VolumeInfo::Fields{"SD", 1, 1});
    VolumeListResponse a = ListOf(volume);
    EXPECT_EQ(a, a.With([](auto& f) { f.Message = ""; }));
    EXPECT_FALSE(a == ListOf(volume));
    EXPECT_FALSE(a == a.With([](auto& f) { f.CmdResult = CmdResultType::Error; }));
}

}  // namespace
}  // namespace LumiqServerApi
