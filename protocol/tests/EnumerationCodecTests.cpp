/*
 * Fixes the numbers and texts by which the protocol's enumerations travel. WireTable() walks an
 * enumeration's table, sends each value through the codec in both directions and returns the
 * pairs, which are then compared with literal tables. Further tests cover the looser input forms,
 * numbers that have no value, and the exact error text. The last tests turn to the converter for
 * an optional image type, whose rules differ from the plain ones in letter case, white space and
 * numbers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "protocol/abstraction/enum/CameraStateType.hpp"
#include "protocol/abstraction/enum/CmdResultType.hpp"
#include "protocol/abstraction/enum/CmdType.hpp"
#include "protocol/abstraction/enum/FocusVStr.hpp"
#include "protocol/abstraction/enum/ImageTypeType.hpp"
#include "protocol/abstraction/enum/MessageType.hpp"
#include "protocol/abstraction/enum/NextImageStateType.hpp"
#include "protocol/abstraction/enum/NotificationType.hpp"
#include "protocol/abstraction/enum/PowerZoomDriveType.hpp"
#include "protocol/abstraction/enum/SetKey.hpp"
#include "protocol/json/LumiqJsonContext.hpp"
#include "protocol/json/NullableEnumAsEmptyStringConverter.hpp"
#include "protocol/tests/CodecTestSupport.hpp"

namespace LumiqServerApi::Json {
namespace {

using namespace Abstraction::Enum;
using Lumiq::Json::JsonReadException;

// Every enumeration's numbers and wire texts, in value order.
template <class E>
std::vector<std::pair<int, std::string>> WireTable() {
    std::vector<std::pair<int, std::string>> table;
    const auto& t = Lumiq::Json::JsonEnumTable<E>::Instance();
    for (std::size_t i = 0; i < t.Size(); ++i) {
        // Failures in this loop are reported with EXPECT, since the fatal ASSERT macros cannot be
        // used in a function that returns a value.
        table.emplace_back(static_cast<int>(t.At(i).value), std::string(t.At(i).wireText));
        // Each value is written as its wire text and read back from it.
        EXPECT_EQ(Codec().Write(t.At(i).value), "\"" + std::string(t.At(i).wireText) + "\"");
        EXPECT_EQ(Codec().Read<E>("\"" + std::string(t.At(i).wireText) + "\""), t.At(i).value);
    }
    return table;
}

using Table = std::vector<std::pair<int, std::string>>;

TEST(EnumerationCodecTest, WireTextsAndNumbersOfAllTen) {
    // Comparing whole tables pins count, order, number and text at once. The numbers matter as
    // well as the texts because the codec also accepts numbers, so a value inserted in the middle
    // would change what existing numbers mean.
    EXPECT_EQ(WireTable<CmdType>(), (Table{{0, "UNKNOWN"},
                                           {1, "ERROR"},
                                           {2, "echo_cmd"},
                                           {3, "cam_server_version"},
                                           {4, "start_cmd"},
                                           {5, "rescan_cmd"},
                                           {6, "info_cmd"},
                                           {7, "open_cmd"},
                                           {8, "take_cmd"},
                                           {9, "close_cmd"},
                                           {10, "stop_cmd"},
                                           {11, "quit_cmd"},
                                           {12, "property_set"},
                                           {13, "property_get"},
                                           {14, "property_desc"},
                                           {15, "lv_open"},
                                           {16, "lv_close"},
                                           {17, "lv_picture"},
                                           {18, "set"},
                                           {19, "setup_unhandled_dir_path"},
                                           {20, "powerzoom_drive"},
                                           {21, "powerzoom_is_enabled"},
                                           {22, "powerzoom_position"},
                                           {23, "volume_list"},
                                           {24, "volume_format"},
                                           {25, "notification"},
                                           {26, "notifications_cmd"}}));
    EXPECT_EQ(WireTable<MessageType>(),
              (Table{{0, "UNKNOWN"}, {1, "CommandRequest"}, {2, "CommandResponse"}, {3, "Notification"}}));
    EXPECT_EQ(WireTable<CmdResultType>(), (Table{{0, "Ok"}, {1, "Error"}}));
    EXPECT_EQ(WireTable<CameraStateType>(),
              (Table{{0, "Detected"}, {1, "Opened"}, {2, "Closed"}, {3, "Empty"}, {4, "Removed"}}));
    EXPECT_EQ(WireTable<NextImageStateType>(),
              (Table{{0, "Empty"}, {1, "FastShot"}, {2, "Movie"}, {3, "WaitForDownload"}}));
    EXPECT_EQ(WireTable<NotificationType>(), (Table{{0, "UNKNOWN"}, {1, "camera_removed"}}));
    EXPECT_EQ(
        WireTable<PowerZoomDriveType>(),
        (Table{
            {0, "LimitOffWide"}, {1, "LimitOffTele"}, {2, "LimitOnWide"}, {3, "LimitOnTele"}, {4, "Stop"}}));
    EXPECT_EQ(WireTable<SetKey>(), (Table{{0, "lv_position"}, {1, "lv_focus"}, {2, "focus"}}));
    // With a single value in the table, "auto" is the only text this enumeration accepts.
    EXPECT_EQ(WireTable<FocusVStr>(), (Table{{0, "auto"}}));
    EXPECT_EQ(WireTable<ImageTypeType>(),
              (Table{{0, "Picture"}, {1, "FastShot"}, {2, "MovieOn"}, {3, "MovieOff"}}));
}

struct EnumReadCase {
    // Complete JSON, so a text carries its own quotes; 3 and "3" are separate cases.
    const char* json;
    std::optional<int> value;  // nullopt: read error
};

TEST(EnumerationCodecTest, ReadForms) {
    // An integer is accepted bare or quoted, with a sign and surrounding white space: " +3 " gives
    // 3. It has to fit 32 bits, so 2147483647 reads and 2147483648 fails in both forms. 3.0 and
    // 3e0 fail although they equal 3, because only plain integer notation counts.
    const EnumReadCase cases[] = {
        {R"("LimitOnTele")", 3},
        {"\" \\tLimitOnTele \\n\"", 3},  // white space around the text
        {"3", 3},
        {R"("3")", 3},
        {R"(" +3 ")", 3},
        {R"("-2")", -2},
        {"7", 7},  // a number no value has is kept
        {R"("7")", 7},
        {"-2147483648", -2147483648LL},
        {R"("2147483647")", 2147483647},
        {"2147483648", std::nullopt},
        {R"("2147483648")", std::nullopt},
        {"3.0", std::nullopt},
        {"3e0", std::nullopt},
        {R"("limitontele")", std::nullopt},        // letter case counts
        {R"("LimitOnTele, Stop")", std::nullopt},  // not a set of flags
        {R"("LimitOnTele,Stop")", std::nullopt},
        {R"("")", std::nullopt},
        {R"("3x")", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"{}", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const EnumReadCase& c : cases) {
        if (c.value) {
            // Compared as numbers, because results such as 7 and -2 have no named value to compare
            // with.
            EXPECT_EQ(static_cast<int>(Codec().Read<PowerZoomDriveType>(c.json)), *c.value) << c.json;
        } else {
            EXPECT_THROW(Codec().Read<PowerZoomDriveType>(c.json), JsonReadException) << c.json;
        }
    }
    // Value names are not texts where they differ from the wire text.
    EXPECT_THROW(Codec().Read<CmdType>(R"("Open")"), JsonReadException);
    // For this enumeration the value name Open and the wire text open_cmd differ, and only the
    // latter is read.
    EXPECT_EQ(Codec().Read<CmdType>(R"("open_cmd")"), CmdType::Open);
    EXPECT_THROW(Codec().Read<SetKey>(R"("LvPosition")"), JsonReadException);
    EXPECT_THROW(Codec().Read<CmdResultType>(R"("ok")"), JsonReadException);
}

TEST(EnumerationCodecTest, UndefinedNumbersAreWrittenAsNumbers) {
    // The highest PowerZoomDriveType is 4, so 7 has no text and goes out as a bare number.
    // ReadForms shows that the same 7 reads back, so such a value survives a round trip.
    EXPECT_EQ(Codec().Write(static_cast<PowerZoomDriveType>(7)), "7");
    EXPECT_EQ(Codec().Write(static_cast<CmdType>(-1)), "-1");
    try {
        Codec().Read<CmdType>(R"("nope")");
        // Reached only when the read above does not throw; without it the test would pass with
        // nothing checked.
        FAIL();
    } catch (const JsonReadException& e) {
        // The path is $ and the position 0 because the enumeration is the whole document here and
        // not a member of an object.
        EXPECT_STREQ(
            e.what(),
            "The JSON value could not be converted to LumiqServerApi.Abstraction.Enum.CmdType. Path: $ | "
            "LineNumber: 0 | BytePositionInLine: 0.");
    }
}

using NullableImageType = NullableEnumAsEmptyStringConverter<ImageTypeType>;

// The second template argument selects the converter; without it the optional would not be read by
// the empty-text rule tested here.
std::string ReadImageTypeError(const char* json) {
    try {
        Codec().Read<std::optional<ImageTypeType>, NullableImageType>(json);
    } catch (const JsonReadException& e) {
        return e.what();
    }
    return "no error";
}

TEST(EnumerationCodecTest, OptionalImageTypeReadsTextsInAnyCaseAndEmptyAsAbsent) {
    // null and "" both mean absent. Letter case is ignored here, whereas the plain enumeration
    // read refuses "limitontele" for LimitOnTele.
    const std::pair<const char*, std::optional<ImageTypeType>> accepted[] = {
        {"null", std::nullopt},
        {R"("")", std::nullopt},
        {R"("Picture")", ImageTypeType::Picture},
        {R"("fastshot")", ImageTypeType::FastShot},
        {R"("MOVIEON")", ImageTypeType::MovieOn},
        {R"("movieOff")", ImageTypeType::MovieOff},
    };
    for (const auto& [json, expected] : accepted) {
        // The inner parentheses are needed because the comma between the template arguments would
        // otherwise split the macro's arguments.
        EXPECT_EQ((Codec().Read<std::optional<ImageTypeType>, NullableImageType>(json)), expected) << json;
    }
    // Stricter than the plain read in other ways: " Picture" is not trimmed, and "1" is not taken
    // as FastShot although that is its number. A text that does not match is quoted in the
    // message, while another kind of token is reported by its kind.
    const std::pair<const char*, const char*> refused[] = {
        {R"("Movie")", "Unable to convert \"Movie\" to enum ImageTypeType"},
        {R"(" Picture")", "Unable to convert \" Picture\" to enum ImageTypeType"},
        {R"("1")", "Unable to convert \"1\" to enum ImageTypeType"},
        {"1", "Unexpected token type Number when parsing nullable enum"},
        {"true", "Unexpected token type True when parsing nullable enum"},
        {"false", "Unexpected token type False when parsing nullable enum"},
        {"{}", "Unexpected token type StartObject when parsing nullable enum"},
        {"[]", "Unexpected token type StartArray when parsing nullable enum"},
    };
    for (const auto& [json, message] : refused) {
        EXPECT_EQ(ReadImageTypeError(json), message) << json;
    }
}

TEST(EnumerationCodecTest, OptionalImageTypeWritesEmptyTextForAbsent) {
    using V = std::optional<ImageTypeType>;
    // An absent value is written as "", which the converter reads back as absent. Writing null
    // would read back the same way but would change the bytes on the wire.
    EXPECT_EQ((Codec().Write<V, NullableImageType>(std::nullopt)), R"("")");
    EXPECT_EQ((Codec().Write<V, NullableImageType>(ImageTypeType::MovieOn)), R"("MovieOn")");
    // Without converters the member is a plain optional enumeration.
    LumiqJsonContext console = LumiqJsonContext::IndentedWithoutConverters();
    // The converter is still named as a template argument, but this context does not apply it, so
    // an absent value becomes null instead of the empty text.
    EXPECT_EQ((console.Write<V, NullableImageType>(std::nullopt)), "null");
    EXPECT_EQ((console.Write<V, NullableImageType>(ImageTypeType::FastShot)), R"("FastShot")");
}

}  // namespace
}  // namespace LumiqServerApi::Json
