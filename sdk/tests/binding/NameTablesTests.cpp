/*
 * Pins the tables that turn camera SDK numbers into text and back: error codes, property ids and
 * the value labels of single properties. The tests read them through static accessors, compare
 * fixed rows and row counts, and probe what a lookup gives for a key that has no row. Two more
 * behaviours are held here: a value table with a repeated code cannot be built, and a property
 * description with an out-of-range count still yields a list of usable length. The row counts
 * appear both in the tests of single tables and in the threaded test, so adding a row to such a
 * table means changing both.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sdk/Canon/Values/Prop/EdsPropertyDescExtensions.hpp"
#include "sdk/Canon/Values/Prop/EdsPropertyIdHelper.hpp"
#include "sdk/Canon/Values/Prop/PropAeMode.hpp"
#include "sdk/Canon/Values/Prop/PropAfMode.hpp"
#include "sdk/Canon/Values/Prop/PropAv.hpp"
#include "sdk/Canon/Values/Prop/PropContinuousAfMode.hpp"
#include "sdk/Canon/Values/Prop/PropDriveMode.hpp"
#include "sdk/Canon/Values/Prop/PropEvfAfMode.hpp"
#include "sdk/Canon/Values/Prop/PropImageQuality.hpp"
#include "sdk/Canon/Values/Prop/PropIsoSpeed.hpp"
#include "sdk/Canon/Values/Prop/PropMeteringMode.hpp"
#include "sdk/Canon/Values/Prop/PropTv.hpp"
#include "sdk/Canon/Values/Prop/PropWhiteBalance.hpp"
#include "sdk/EDSDKLib/Utils/EdsdkKnownVersions.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Values::Prop {
namespace {

using EDSDKLib::Utils::ErrorMapping;

struct ErrorNameCase {
    std::uint32_t code;
    const char* name;
};

// A code without a row still gets a text: its value as eight upper-case hex digits, padded with
// zeros, so 0x12 becomes "UnknownError (0x00000012)". 0x12 and 0x52 lie among the known codes,
// which shows that gaps inside the range are treated like codes far beyond it. The names are
// matched letter for letter, odd spellings included.
TEST(ErrorMappingTest, NamesKnownCodesAndFormatsUnknownOnes) {
    const ErrorNameCase cases[] = {
        {0x0, "EDS_ERR_OK"},
        {0x81, "EDS_ERR_DEVICE_BUSY"},
        {0x2008, "EDS_ERR_INVALID_STRAGEID"},
        {0x2019, "EDS_ERR_PTP_DEVICE_BUSY"},
        {0x8D0F, "EDS_ERR_TAKE_PICTURE_RETRUCTED_LENS_NG"},
        {0xA106, "EDS_ERR_MEMORYSTATUS_NOTREADY"},
        {0x12, "UnknownError (0x00000012)"},
        {0x52, "UnknownError (0x00000052)"},
        {0xFFFFFFFF, "UnknownError (0xFFFFFFFF)"},
        {0xABCDEF01, "UnknownError (0xABCDEF01)"},
    };
    for (const ErrorNameCase& c : cases) {
        // std::hex affects only the failure message, where the code then reads like the rows
        // above.
        EXPECT_EQ(ErrorMapping::ToErrorName(c.code), c.name) << std::hex << c.code;
    }
    EXPECT_EQ(ErrorMapping::Map().size(), 130U);
}

// The fallback text here differs from the one for error codes: the hex digits are not padded, so
// 0x999 stays "0x999" and zero is "0x0". 0xFFFF is a real row with its own name and does not take
// the fallback.
TEST(EdsPropertyIdHelperTest, IdToNameTable) {
    EXPECT_EQ(EdsPropertyIdHelper::IdToName().size(), 145U);
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x0402, "ISOSpeed"},
        {0xFFFF, "Unknown from SDK"},
        {0x4E2, "StillFileNameUserSet1"},
        {0x50E, "Evf_AFMode"},
        {0x444, "PowerZoom_Speed"},
        {0x01000433, "ContinuousAfMode"},
        {0x101, "JpegQuality"},
        {0x999, "unknown from default (0x999)"},
        {0x1234, "unknown from default (0x1234)"},
        {0x0, "unknown from default (0x0)"},
        {0xABCDEF12, "unknown from default (0xABCDEF12)"},
    };
    for (const auto& [id, name] : cases) {
        EXPECT_EQ(EdsPropertyIdHelper::PropertyIdToString(id), name) << std::hex << id;
    }
}

// Equal sizes plus a round trip of each row prove that the names are unique. If two ids shared a
// name, the reverse table could return only one of them and the other id would fail in the loop.
TEST(EdsPropertyIdHelperTest, NameToIdIsTheExactReverse) {
    EXPECT_EQ(EdsPropertyIdHelper::NameToId().size(), 145U);
    for (const auto& [id, name] : EdsPropertyIdHelper::IdToName()) {
        EXPECT_EQ(EdsPropertyIdHelper::PropertyNameToId(name), id) << name;
    }
    EXPECT_EQ(EdsPropertyIdHelper::PropertyNameToId("Evf_AFMode"), 0x50EU);
    // 0xFFFF is both the id of this row and the answer for a name that is not found, so a caller
    // cannot tell the two apart by the result alone.
    EXPECT_EQ(EdsPropertyIdHelper::PropertyNameToId("Unknown from SDK"), 0xFFFFU);
    // A program-side name, a different case and an empty text are not SDK names.
    for (const char* missing : {"EvfAfMode", "isospeed", "", "ISOSpeed "}) {
        // The match is exact, without trimming: "ISOSpeed " with a trailing space misses although
        // "ISOSpeed" is a row.
        EXPECT_EQ(EdsPropertyIdHelper::PropertyNameToId(missing), 0xFFFFU) << missing;
    }
}

// The key of this table is the JSON name, which can differ from the Name() of the type it leads
// to: "Evf_AFMode" finds the type named "EvfAfMode", while looking up "EvfAfMode" gives null.
TEST(EdsPropertyIdHelperTest, WirePropertyIdsByJsonName) {
    EXPECT_EQ(EdsPropertyIdHelper::JsonNameToPropertyIdType().size(), 15U);
    const PropertyIdType* evf = EdsPropertyIdHelper::TryGetPropertyIdType("Evf_AFMode");
    ASSERT_NE(evf, nullptr);
    // Compares addresses: the table must point at the one shared object that EvfAfMode() returns,
    // and an equal copy would fail.
    EXPECT_EQ(evf, &LumiqServerApi::Abstraction::PropertyIdType::Settable::EvfAfMode());
    EXPECT_EQ(evf->Name(), "EvfAfMode");
    EXPECT_EQ(EdsPropertyIdHelper::TryGetPropertyIdType("EvfAfMode"), nullptr);
    EXPECT_EQ(EdsPropertyIdHelper::TryGetPropertyIdType("iso speed"), nullptr);
    EXPECT_EQ(EdsPropertyIdHelper::TryGetPropertyIdType("DriveMode"), nullptr);  // an SDK name, not a wire id
    // Every wire property id is an SDK name of the id table.
    for (const auto& [jsonName, type] : EdsPropertyIdHelper::JsonNameToPropertyIdType()) {
        // 0xFFFF can stand for "not found" here as long as no JSON name is "Unknown from SDK", the
        // one name that has this id.
        EXPECT_NE(EdsPropertyIdHelper::PropertyNameToId(jsonName), 0xFFFFU) << jsonName;
        EXPECT_EQ(type->JsonName(), jsonName);
    }
}

// Only some property ids lead to a value table. 0x50E and 0x01000433 have names in the id table,
// yet the lookup by id refuses them, so callers need their value tables by another way.
TEST(EdsPropertyIdHelperTest, ValueTablesReachableById) {
    const std::pair<std::uint32_t, const PropertyValueLabels*> reachable[] = {
        {0x100, &PropImageQuality::Values()}, {0x106, &PropWhiteBalance::Values()},
        {0x400, &PropAeMode::Values()},       {0x401, &PropDriveMode::Values()},
        {0x402, &PropIsoSpeed::Values()},     {0x403, &PropMeteringMode::Values()},
        {0x404, &PropAfMode::Values()},       {0x405, &PropAv::Values()},
        {0x406, &PropTv::Values()},
    };
    for (const auto& [id, expected] : reachable) {
        const PropertyValueLabels* table = nullptr;
        EXPECT_TRUE(EdsPropertyIdHelper::TryGetPropertyIdTable(id, table)) << std::hex << id;
        // Pointer equality again: the lookup hands out the table that Values() returns, not a
        // second one with the same rows.
        EXPECT_EQ(table, expected) << std::hex << id;
    }
    for (const std::uint32_t id : {0x407U, 0x50EU, 0x01000433U, 0xFFFFU, 0x0U}) {
        // Starts at a real table on purpose, so the null check below proves that a failed lookup
        // clears the output and leaves no stale pointer behind.
        const PropertyValueLabels* table = &PropAv::Values();
        EXPECT_FALSE(EdsPropertyIdHelper::TryGetPropertyIdTable(id, table)) << std::hex << id;
        EXPECT_EQ(table, nullptr);
    }
}

struct TableCount {
    const char* name;
    const PropertyValueLabels& table;
    std::size_t rows;
};

TEST(PropertyValueLabelsTest, EveryTableHasItsRows) {
    const TableCount counts[] = {
        {"AeMode", PropAeMode::Values(), 63},
        {"AfMode", PropAfMode::Values(), 5},
        {"Av", PropAv::Values(), 58},
        {"ContinuousAfMode", PropContinuousAfMode::Values(), 2},
        {"DriveMode", PropDriveMode::Values(), 14},
        {"EvfAfMode", PropEvfAfMode::Values(), 19},
        {"ImageQuality", PropImageQuality::Values(), 142},
        {"IsoSpeed", PropIsoSpeed::Values(), 40},
        {"MeteringMode", PropMeteringMode::Values(), 5},
        {"Tv", PropTv::Values(), 79},
        {"WhiteBalance", PropWhiteBalance::Values(), 20},
    };
    for (const TableCount& c : counts) {
        EXPECT_EQ(c.table.Count(), c.rows) << c.name;
    }
}

// An empty optional means that the code has no row. That is different from a row whose label is
// empty text, as the Av codes 0x01 and 0x00 show.
struct LabelCase {
    const PropertyValueLabels& table;
    std::uint32_t code;
    std::optional<std::string> label;
};

// Labels need not be unique: Av 0x0C and 0x0D both read "1.2", so a label cannot be turned back
// into one code. Zero has no common meaning either: it is "Auto" for IsoSpeed, empty text for Av
// and absent from MeteringMode. Spacing counts too, as in the two blanks of "RAW  + HEIF Large".
TEST(PropertyValueLabelsTest, SpotRows) {
    const LabelCase cases[] = {
        {PropAv::Values(), 0x0C, "1.2"},
        {PropAv::Values(), 0x0D, "1.2"},
        {PropAv::Values(), 0x00, ""},
        {PropAv::Values(), 0xFF, "Auto"},
        {PropAv::Values(), 0x01, std::nullopt},
        {PropTv::Values(), 0x14, "20''"},
        {PropTv::Values(), 0x15, "20''"},
        {PropTv::Values(), 0x2B, "3''2"},
        {PropMeteringMode::Values(), 0x00, std::nullopt},
        {PropMeteringMode::Values(), 0x02, std::nullopt},
        {PropMeteringMode::Values(), 0xFFFFFFFF, "Not valid/no settings changes"},
        {PropImageQuality::Values(), 0x00640080, "RAW  + HEIF Large"},
        {PropImageQuality::Values(), 0x0013FF0F, "Jpeg Large Fine"},
        {PropAeMode::Values(), 0x2B, "Dramatic B&W"},
        {PropAeMode::Values(), 0x37, "Fv"},
        {PropIsoSpeed::Values(), 0x00, "Auto"},
        {PropIsoSpeed::Values(), 0xB0, "819200"},
        {PropEvfAfMode::Values(), 0x09, "Tracking AF *1"},
        {PropWhiteBalance::Values(), 0x07, std::nullopt},
        {PropContinuousAfMode::Values(), 0x01, "Enable"},
    };
    for (const LabelCase& c : cases) {
        const std::optional<std::string_view> label = c.table.TryGetLabel(c.code);
        EXPECT_EQ(label.has_value(), c.label.has_value()) << std::hex << c.code;
        // A mismatch in presence is already reported above; this guard keeps the test from reading
        // an empty optional.
        if (label && c.label) {
            EXPECT_EQ(*label, *c.label) << std::hex << c.code;
        }
    }
}

// A repeated code stops construction instead of letting the first or the last label win silently.
TEST(PropertyValueLabelsTest, DuplicateCodesAreRefused) {
    EXPECT_THROW(PropertyValueLabels({{1, "a"}, {1, "b"}}), std::logic_error);
}

// Eight threads read three tables at once, and each must see the full sum, 142 + 145 + 130 = 417.
// A thread that met a half-filled table would report less.
TEST(PropertyValueLabelsTest, FirstUseFromManyThreadsSeesWholeTables) {
    std::vector<std::thread> threads;
    std::vector<std::size_t> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop goes on changing it. The vector has its
        // final size before the first thread starts, so each thread writes its own element and no
        // lock is needed.
        threads.emplace_back([&seen, i] {
            seen[i] = PropImageQuality::Values().Count() + EdsPropertyIdHelper::IdToName().size() +
                      ErrorMapping::Map().size();
        });
    }
    for (std::thread& t : threads) {
        // Joining before the results are read makes the writes of the threads visible here.
        t.join();
    }
    for (const std::size_t count : seen) {
        EXPECT_EQ(count, 142U + 145U + 130U);
    }
}

struct ToListCase {
    std::int32_t numElements;
    std::size_t expected;
};

// The count is signed and may disagree with the fixed array of 128 slots. It is cut to the range 0
// to 128: 200 gives 128 values, 127 stays 127, and -1 or INT32_MIN gives an empty list.
TEST(EdsPropertyDescExtensionsTest, ToListClampsTheCount) {
    EDSDKLib::EdsPropertyDesc description;
    for (std::size_t i = 0; i < description.PropDesc.size(); ++i) {
        // The offset of 100 makes each slot differ from its index and from zero, so an unfilled
        // value cannot pass as a copied one.
        description.PropDesc[i] = static_cast<std::int32_t>(i) + 100;
    }
    const ToListCase cases[] = {{200, 128}, {128, 128}, {127, 127}, {3, 3}, {0, 0}, {-1, 0}, {INT32_MIN, 0}};
    for (const ToListCase& c : cases) {
        description.NumElements = c.numElements;
        const std::vector<std::int32_t> values = EdsPropertyDescExtensions::ToList(description);
        // Must stop the test on a mismatch, since the loop below trusts the size.
        ASSERT_EQ(values.size(), c.expected) << c.numElements;
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(values[i], static_cast<std::int32_t>(i) + 100);
        }
    }
}

// An empty version map is the expected state, and a lookup in it answers with no value instead of
// throwing.
TEST(EdsdkKnownVersionsTest, HoldsNoVendorDigests) {
    EXPECT_TRUE(EDSDKLib::Utils::EdsdkKnownVersions::Map().empty());
    EXPECT_EQ(EDSDKLib::Utils::EdsdkKnownVersions::TryGetVersion(std::string(64, 'a')), std::nullopt);
}

}  // namespace
}  // namespace Lumiqhost::Canon::Values::Prop
