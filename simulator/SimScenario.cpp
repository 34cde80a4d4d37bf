/*
 * Turns the JSON text of a scenario into the config structs for simulated models, cameras,
 * timeline entries and faults. ParseScenario drives the work: a model starts as a full built-in
 * model, and the section parsers then overlay the members given in the text, so omitted ones keep
 * their defaults. Section parsers loop over an object's members and refuse names they do not know,
 * while small leaf parsers check the kind and range of a single value. Bad input ends in a thrown
 * ScenarioError, so no half-filled scenario is returned. Models have to be complete before
 * cameras, because a camera's model name is looked up among them.
 */
#include "simulator/SimScenario.hpp"

#include <fmt/format.h>

#include <charconv>

#include "base/json/JsonReader.hpp"
#include "edsdk/EDSDK.h"
#include "simulator/SimErrorNames.hpp"

namespace Lumiq::Sim {
namespace {

using Json::JsonValue;

// Builds a 32-bit property from the values the built-in table needs. A list in desc also switches
// form to 1, so a caller passes no list when the property should have form 0, as PictureStyle
// does.
SimPropertyConfig U32(std::uint32_t id, std::uint32_t value, std::int32_t access,
                      std::vector<std::int32_t> desc = {}) {
    SimPropertyConfig p;
    p.id = id;
    p.type = kEdsDataType_UInt32;
    p.value = value;
    p.access = access;
    p.form = desc.empty() ? 0 : 1;
    p.desc = std::move(desc);
    return p;
}

SimPropertyConfig Text(std::uint32_t id, std::string text) {
    SimPropertyConfig p;
    p.id = id;
    p.type = kEdsDataType_String;
    p.text = std::move(text);
    p.access = 0;
    return p;
}

// Takes and returns the config by value so that it can wrap a U32 or Text call directly inside
// add().
SimPropertyConfig Hidden(SimPropertyConfig p) {
    p.hidden = true;
    return p;
}

// Accepts decimal digits or a 0x prefix with hex digits, and the whole text must be used up.
// "0x1F" gives 31 and "12" gives 12, while "12a", "-1", an empty text and a number beyond 64 bits
// give nullopt. Callers also use the empty result to tell plain words from numbers.
std::optional<std::uint64_t> ParseU64Text(std::string_view text) {
    int base = 10;
    // The size test keeps a bare "0x" in base 10, where parsing stops at the x and the end check
    // below refuses it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops without an error at the first character it can't use, so comparing end with
    // the end of the text is what rejects trailing characters such as the "ms" in "10ms".
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Reports a value that is valid JSON but wrong for the scenario. The byte offset comes from the
// value itself, so the caller passes the offending child rather than its parent when it has one.
// Because it never returns, callers need no return statement after it.
[[noreturn]] void Fail(std::string_view what, const JsonValue& value, std::string_view why) {
    throw ScenarioError(fmt::format("scenario: {} (at byte {}): {}", what, value.Offset(), why));
}

// Takes a JSON number or a text that ParseU64Text understands, as JSON has no hex literals. A
// negative or fractional number falls through both branches to Fail, and so does any other JSON
// kind.
std::uint64_t ParseU64(const JsonValue& value, std::string_view what) {
    if (value.IsNumber()) {
        if (auto v = value.TryGetUInt64()) {
            return *v;
        }
    } else if (value.IsString()) {
        if (auto v = ParseU64Text(value.GetString())) {
            return *v;
        }
    }
    Fail(what, value, "expected a non-negative integer or a hex text");
}

// Lets a 32-bit pattern be written either signed or unsigned. -1 is taken directly, 4294967295
// fails the signed read and is cast to -1, and the text "0xFFFFFFFF" reaches the same -1 through
// ParseU32. A number outside both ranges ends in the failure raised by ParseU32.
std::int32_t ParseI32(const JsonValue& value, std::string_view what) {
    if (value.IsNumber()) {
        if (auto v = value.TryGetInt32()) {
            return *v;
        }
        if (auto v = value.TryGetUInt32()) {
            return static_cast<std::int32_t>(*v);
        }
    }
    return static_cast<std::int32_t>(ParseU32(value, what));
}

bool ParseBool(const JsonValue& value, std::string_view what) {
    if (!value.IsBool()) {
        Fail(what, value, "expected true or false");
    }
    return value.GetBool();
}

// Returns a reference into the JSON value, so the result must not be kept longer than that value
// lives.
const std::string& ParseString(const JsonValue& value, std::string_view what) {
    if (!value.IsString()) {
        Fail(what, value, "expected a text");
    }
    return value.GetString();
}

const std::vector<Json::JsonMember>& Members(const JsonValue& value, std::string_view what) {
    if (!value.IsObject()) {
        Fail(what, value, "expected an object");
    }
    return value.Members();
}

const std::vector<JsonValue>& Items(const JsonValue& value, std::string_view what) {
    if (!value.IsArray()) {
        Fail(what, value, "expected an array");
    }
    return value.Items();
}

// Resolves a type name by exact, case-sensitive match, or takes the raw type number. A name that
// isn't in the table goes on to ParseU32, which refuses it unless it reads as a number, so a text
// such as "0x9" still works.
std::uint32_t ParseDataType(const JsonValue& value) {
    static const std::pair<const char*, std::uint32_t> kTypes[] = {
        {"Bool", kEdsDataType_Bool},           {"String", kEdsDataType_String},
        {"Int8", kEdsDataType_Int8},           {"Int16", kEdsDataType_Int16},
        {"UInt8", kEdsDataType_UInt8},         {"UInt16", kEdsDataType_UInt16},
        {"Int32", kEdsDataType_Int32},         {"UInt32", kEdsDataType_UInt32},
        {"Int64", kEdsDataType_Int64},         {"UInt64", kEdsDataType_UInt64},
        {"Float", kEdsDataType_Float},         {"Double", kEdsDataType_Double},
        {"ByteBlock", kEdsDataType_ByteBlock}, {"Rational", kEdsDataType_Rational},
        {"Point", kEdsDataType_Point},         {"Rect", kEdsDataType_Rect},
        {"Time", kEdsDataType_Time},
    };
    if (value.IsString()) {
        for (const auto& [name, type] : kTypes) {
            if (value.GetString() == name) {
                return type;
            }
        }
    }
    return ParseU32(value, "property type");
}

// Overlays the given members on p, which may already hold built-in settings. Members are applied
// in turn, so where two of them touch the same field, such as "error" and "size_error", the later
// one wins.
void ParseProperty(SimPropertyConfig& p, const JsonValue& value) {
    for (const auto& m : Members(value, "property")) {
        const auto& v = m.Value();
        const auto& key = m.Name();
        if (key == "type") {
            p.type = ParseDataType(v);
        } else if (key == "size") {
            p.size = ParseI32(v, "property size");
        } else if (key == "value") {
            // A text that reads as a number goes to the numeric value and other text to p.text:
            // "0x48" stores 72, while "Zoom" stores the word. To store digits as text, use the
            // "text" member instead.
            if (v.IsString() && !ParseU64Text(v.GetString())) {
                p.text = v.GetString();
            } else {
                // ParseI32 is used for an unsigned field so that negative numbers are accepted
                // too; -1 is stored as 0xFFFFFFFF.
                p.value = static_cast<std::uint32_t>(ParseI32(v, "property value"));
            }
        } else if (key == "text") {
            p.text = ParseString(v, "property text");
        } else if (key == "access") {
            p.access = ParseI32(v, "property access");
        } else if (key == "form") {
            p.form = ParseI32(v, "property form");
        } else if (key == "desc") {
            // The given list replaces the built-in one instead of extending it.
            p.desc.clear();
            for (const auto& item : Items(v, "property desc")) {
                p.desc.push_back(ParseI32(item, "desc value"));
            }
            // A non-empty list needs a form other than 0, so 0 is raised to 1 while a different
            // form set earlier is kept. A "form" member that follows "desc" is applied afterwards
            // and can still set 0.
            if (p.form == 0 && !p.desc.empty()) {
                p.form = 1;
            }
        } else if (key == "hidden") {
            p.hidden = ParseBool(v, "property hidden");
        } else if (key == "size_error") {
            p.sizeError = ParseErrorValue(v);
        } else if (key == "data_error") {
            p.dataError = ParseErrorValue(v);
        } else if (key == "desc_error") {
            p.descError = ParseErrorValue(v);
        } else if (key == "set_error") {
            p.setError = ParseErrorValue(v);
        } else if (key == "error") {
            // Sets all four errors at once. To give one step a different error, put its own member
            // after this one, since an earlier one is overwritten here.
            p.sizeError = p.dataError = p.descError = p.setError = ParseErrorValue(v);
        } else {
            Fail("property member \"" + key + "\"", v, "unknown member");
        }
    }
}

void ParseOutput(SimOutputConfig& out, const JsonValue& value) {
    for (const auto& m : Members(value, "output")) {
        const auto& v = m.Value();
        if (m.Name() == "ext") {
            out.ext = ParseString(v, "output ext");
        } else if (m.Name() == "width") {
            out.width = ParseI32(v, "output width");
        } else if (m.Name() == "height") {
            out.height = ParseI32(v, "output height");
        } else if (m.Name() == "pad_to") {
            out.padTo = ParseU64(v, "output pad_to");
        } else if (m.Name() == "bytes") {
            out.bytes = ParseU64(v, "output bytes");
        } else {
            Fail("output member \"" + m.Name() + "\"", v, "unknown member");
        }
    }
}

// Sets the text of a standard string property, creating the entry if the model has none. An
// existing string property keeps its other settings, such as hidden or the error values.
void SetText(SimModelConfig& model, std::uint32_t id, const std::string& text) {
    auto& p = model.properties[id];
    // operator[] has just inserted a default entry if the id was missing, and an earlier
    // "properties" member may have changed the type. In both cases the entry is rebuilt with Text
    // so that its id and type fit the string.
    if (p.id != id || p.type != kEdsDataType_String) {
        p = Text(id, text);
    }
    p.text = text;
}

// Changes just the members that are present, so {"af_ms": 300} leaves the other timings and the
// press flags as they were. The millisecond values go through ParseU32, which refuses negative
// ones.
void ParseShutter(SimShutterConfig& shutter, const JsonValue& value) {
    for (const auto& s : Members(value, "shutter")) {
        const auto& sv = s.Value();
        if (s.Name() == "non_af_press") {
            shutter.nonAfPress = ParseBool(sv, "non_af_press");
        } else if (s.Name() == "af_press") {
            shutter.afPress = ParseBool(sv, "af_press");
        } else if (s.Name() == "af_fails") {
            shutter.afFails = ParseBool(sv, "af_fails");
        } else if (s.Name() == "capture_ms") {
            shutter.captureMs = ParseU32(sv, "capture_ms");
        } else if (s.Name() == "busy_after_shot_ms") {
            shutter.busyAfterShotMs = ParseU32(sv, "busy_after_shot_ms");
        } else if (s.Name() == "max_pending_transfers") {
            shutter.maxPendingTransfers = ParseU32(sv, "max_pending_transfers");
        } else if (s.Name() == "af_ms") {
            shutter.afMs = ParseU32(sv, "af_ms");
        } else if (s.Name() == "continuous_ms") {
            shutter.continuousMs = ParseU32(sv, "continuous_ms");
        } else if (s.Name() == "file_name") {
            shutter.fileName = ParseString(sv, "file_name");
        } else {
            Fail("shutter member \"" + s.Name() + "\"", sv, "unknown member");
        }
    }
}

// "jpeg" and "raw" are overlaid separately, so giving one leaves the other at its current
// settings.
void ParseOutputs(SimModelConfig& model, const JsonValue& value) {
    for (const auto& o : Members(value, "outputs")) {
        if (o.Name() == "jpeg") {
            ParseOutput(model.jpeg, o.Value());
        } else if (o.Name() == "raw") {
            ParseOutput(model.raw, o.Value());
        } else {
            Fail("outputs member \"" + o.Name() + "\"", o.Value(), "unknown member");
        }
    }
}

void ParseMovie(SimMovieConfig& movie, const JsonValue& value) {
    for (const auto& o : Members(value, "movie")) {
        const auto& ov = o.Value();
        if (o.Name() == "ext") {
            movie.ext = ParseString(ov, "movie ext");
        } else if (o.Name() == "bytes_per_s") {
            movie.bytesPerS = ParseU64(ov, "bytes_per_s");
        } else if (o.Name() == "max_bytes") {
            movie.maxBytes = ParseU64(ov, "max_bytes");
        } else if (o.Name() == "finalize_ms") {
            movie.finalizeMs = ParseU32(ov, "finalize_ms");
        } else if (o.Name() == "select_off_busy_ms") {
            movie.selectOffBusyMs = ParseU32(ov, "select_off_busy_ms");
        } else {
            Fail("movie member \"" + o.Name() + "\"", ov, "unknown member");
        }
    }
}

// Overlays the live view settings. The two array members have fixed lengths and are refused at any
// other size, which keeps the index accesses below in range.
void ParseEvf(SimEvfConfig& evf, const JsonValue& value) {
    for (const auto& o : Members(value, "evf")) {
        const auto& ov = o.Value();
        if (o.Name() == "width") {
            evf.width = ParseI32(ov, "evf width");
        } else if (o.Name() == "height") {
            evf.height = ParseI32(ov, "evf height");
        } else if (o.Name() == "fps") {
            evf.fps = ParseU32(ov, "evf fps");
        } else if (o.Name() == "warmup_ms") {
            evf.warmupMs = ParseU32(ov, "evf warmup_ms");
        } else if (o.Name() == "coord") {
            const auto& c = Items(ov, "evf coord");
            if (c.size() != 2) {
                Fail("evf coord", ov, "expected [width, height]");
            }
            evf.coordWidth = ParseI32(c[0], "evf coord");
            evf.coordHeight = ParseI32(c[1], "evf coord");
        } else if (o.Name() == "zoom_rect") {
            // The four numbers are stored in the order x, y, width, height.
            const auto& c = Items(ov, "evf zoom_rect");
            if (c.size() != 4) {
                Fail("evf zoom_rect", ov, "expected [x, y, width, height]");
            }
            for (int i = 0; i < 4; ++i) {
                evf.zoomRect[i] = ParseI32(c[i], "evf zoom_rect");
            }
        } else {
            Fail("evf member \"" + o.Name() + "\"", ov, "unknown member");
        }
    }
}

// Presence is decided by the JSON kind: null removes the power zoom, while an object turns it on,
// even an empty {} that keeps the current range and speed.
void ParsePowerZoom(SimPowerZoomConfig& powerZoom, const JsonValue& value) {
    if (value.IsNull()) {
        powerZoom.present = false;
        return;
    }
    powerZoom.present = true;
    for (const auto& o : Members(value, "power_zoom")) {
        const auto& ov = o.Value();
        if (o.Name() == "min") {
            powerZoom.min = ParseU32(ov, "power_zoom min");
        } else if (o.Name() == "max") {
            powerZoom.max = ParseU32(ov, "power_zoom max");
        } else if (o.Name() == "start") {
            powerZoom.start = ParseU32(ov, "power_zoom start");
        } else if (o.Name() == "units_per_s") {
            powerZoom.unitsPerS = ParseU32(ov, "power_zoom units_per_s");
        } else {
            Fail("power_zoom member \"" + o.Name() + "\"", ov, "unknown member");
        }
    }
}

void ParseOpenBurst(SimModelConfig& model, const JsonValue& value) {
    for (const auto& o : Members(value, "open_burst")) {
        if (o.Name() == "ids") {
            // Replaces the built-in id list, so ids that should stay must be listed again, and an
            // empty array leaves no ids at all.
            model.openBurstIds.clear();
            for (const auto& id : Items(o.Value(), "open_burst ids")) {
                model.openBurstIds.push_back(ParseU32(id, "open_burst id"));
            }
        } else if (o.Name() == "spacing_ms") {
            model.openBurstSpacingMs = ParseU32(o.Value(), "open_burst spacing_ms");
        } else {
            Fail("open_burst member \"" + o.Name() + "\"", o.Value(), "unknown member");
        }
    }
}

void ParseAutoPowerOff(SimModelConfig& model, const JsonValue& value) {
    // Off for null and false, on for everything else at this point. Kinds other than an object or
    // true are still refused at the end of the method, so "on" survives just for those two.
    model.autoPowerOff = !value.IsNull() && !(value.IsBool() && !value.GetBool());
    // An object means on, with an optional grace time; {} switches the feature on and keeps the
    // current grace_ms.
    if (value.IsObject()) {
        for (const auto& o : value.Members()) {
            if (o.Name() == "grace_ms") {
                model.autoPowerOffGraceMs = ParseU32(o.Value(), "auto_power_off grace_ms");
            } else {
                Fail("auto_power_off member \"" + o.Name() + "\"", o.Value(), "unknown member");
            }
        }
    } else if (!value.IsBool() && !value.IsNull()) {
        Fail("auto_power_off", value, "expected an object, true or false");
    }
}

void ParseHiddenAccessCodes(SimModelConfig& model, const JsonValue& value) {
    for (const auto& o : Members(value, "hidden_access_codes")) {
        auto id = ParseU64Text(o.Name());
        // JSON member names are texts, so the id is parsed from the name and checked by hand.
        // Without the upper bound the cast below would cut 0x100000001 down to id 1 and silently
        // change another entry.
        if (!id || *id > 0xFFFFFFFFu) {
            Fail("hidden_access_codes key", o.Value(), "expected a property id");
        }
        model.hiddenAccessCodes[static_cast<std::uint32_t>(*id)] = ParseI32(o.Value(), "access code");
    }
}

// The member names are quality codes in hex or decimal, such as "0x0013FF0F", and the values are
// file counts. A code that is already in the map has its count replaced, and the other codes stay.
void ParseFilesPerQuality(SimModelConfig& model, const JsonValue& value) {
    for (const auto& o : Members(value, "files_per_quality")) {
        auto code = ParseU64Text(o.Name());
        if (!code) {
            Fail("files_per_quality key", o.Value(), "expected a quality code");
        }
        model.filesPerQuality[static_cast<std::uint32_t>(*code)] = ParseU32(o.Value(), "files");
    }
}

// A null value removes the property from the model.
void ParseProperties(SimModelConfig& model, const JsonValue& value) {
    for (const auto& o : Members(value, "properties")) {
        auto id = ParseU64Text(o.Name());
        if (!id || *id > 0xFFFFFFFFu) {
            // Hex and decimal spellings name the same property, so "0x10" and "16" both address id
            // 16, and a second mention overlays the first.
            Fail("property id \"" + o.Name() + "\"", o.Value(), "expected a property id");
        }
        auto pid = static_cast<std::uint32_t>(*id);
        if (o.Value().IsNull()) {
            model.properties.erase(pid);
            continue;
        }
        // Finds the built-in property to overlay or creates a default one for a new id.
        auto& p = model.properties[pid];
        // A newly created entry does not know its own id yet. The map key and p.id have to agree,
        // as SetText relies on that comparison.
        p.id = pid;
        ParseProperty(p, o.Value());
    }
}

// Members take effect in turn, so order matters where they overlap: "product_name" after
// "properties" replaces a text set there, and it also brings back a product name that "properties"
// removed with null.
void ParseModel(SimModelConfig& model, const JsonValue& value) {
    for (const auto& m : Members(value, "model")) {
        const auto& v = m.Value();
        const auto& key = m.Name();
        if (key == "description") {
            model.description = ParseString(v, "model description");
        } else if (key == "product_name") {
            SetText(model, kEdsPropID_ProductName, ParseString(v, "product_name"));
        } else if (key == "firmware") {
            SetText(model, kEdsPropID_FirmwareVersion, ParseString(v, "firmware"));
        } else if (key == "lens_name") {
            SetText(model, kEdsPropID_LensName, ParseString(v, "lens_name"));
        } else if (key == "shutter") {
            ParseShutter(model.shutter, v);
        } else if (key == "outputs") {
            ParseOutputs(model, v);
        } else if (key == "movie") {
            ParseMovie(model.movie, v);
        } else if (key == "evf") {
            ParseEvf(model.evf, v);
        } else if (key == "power_zoom") {
            ParsePowerZoom(model.powerZoom, v);
        } else if (key == "open_burst") {
            ParseOpenBurst(model, v);
        } else if (key == "hidden_require_enable") {
            model.hiddenRequireEnable = ParseBool(v, "hidden_require_enable");
        } else if (key == "auto_power_off") {
            ParseAutoPowerOff(model, v);
        } else if (key == "hidden_access_codes") {
            ParseHiddenAccessCodes(model, v);
        } else if (key == "restore_on_close") {
            model.restoreOnClose = ParseBool(v, "restore_on_close");
        } else if (key == "refused_value_error") {
            model.refusedValueError = ParseErrorValue(v);
        } else if (key == "files_per_quality") {
            ParseFilesPerQuality(model, v);
        } else if (key == "properties") {
            ParseProperties(model, v);
        } else {
            Fail("model member \"" + key + "\"", v, "unknown member");
        }
    }
}

// null describes a slot without a card: the entry is still returned, so later cards in the list
// keep their positions. An object starts from the default card and overlays it.
SimCardConfig ParseCard(const JsonValue& value) {
    SimCardConfig card;
    if (value.IsNull()) {
        card.present = false;
        return card;
    }
    for (const auto& m : Members(value, "card")) {
        const auto& v = m.Value();
        const auto& key = m.Name();
        if (key == "label") {
            card.label = ParseString(v, "card label");
        } else if (key == "present") {
            card.present = ParseBool(v, "card present");
        } else if (key == "storage_type") {
            card.storageType = ParseU32(v, "storage_type");
        } else if (key == "access") {
            card.access = ParseU32(v, "card access");
        } else if (key == "capacity_kib") {
            card.capacityKiB = ParseU64(v, "capacity_kib");
        } else if (key == "free_kib") {
            card.freeKiB = ParseU64(v, "free_kib");
        } else if (key == "next_number") {
            card.nextNumber = ParseU32(v, "next_number");
        } else if (key == "files") {
            // "files" maps a folder name to an array, for example {"100SIM": ["A.JPG", {"name":
            // "B.JPG", "bytes": 5000}]}. A plain text gives just the name and leaves the byte
            // count at its default.
            for (const auto& folder : Members(v, "card files")) {
                for (const auto& f : Items(folder.Value(), "card folder files")) {
                    SimFileConfig file;
                    file.folder = folder.Name();
                    if (f.IsString()) {
                        file.name = f.GetString();
                    } else {
                        for (const auto& fm : Members(f, "card file")) {
                            if (fm.Name() == "name") {
                                file.name = ParseString(fm.Value(), "file name");
                            } else if (fm.Name() == "bytes") {
                                file.bytes = ParseU64(fm.Value(), "file bytes");
                            } else {
                                Fail("file member \"" + fm.Name() + "\"", fm.Value(), "unknown member");
                            }
                        }
                    }
                    // The folder comes from the enclosing member, so a name with a slash is
                    // refused. This check also catches a file object that has no "name", because
                    // its name is still empty here.
                    if (file.name.empty() || file.name.find('/') != std::string::npos) {
                        Fail("file name", f, "expected a plain file name");
                    }
                    card.files.push_back(std::move(file));
                }
            }
        } else {
            Fail("card member \"" + key + "\"", v, "unknown member");
        }
    }
    return card;
}

// cam.model may still be empty on return. ParseScenario fills it in and checks it, since the list
// of models isn't known here.
SimCameraConfig ParseCamera(const JsonValue& value) {
    SimCameraConfig cam;
    // Separates a missing "cards" member from an empty one: missing gives the camera one default
    // card, while [] gives it none.
    bool cardsGiven = false;
    for (const auto& m : Members(value, "camera")) {
        const auto& v = m.Value();
        const auto& key = m.Name();
        if (key == "model") {
            cam.model = ParseString(v, "camera model");
        } else if (key == "port") {
            cam.port = ParseString(v, "camera port");
        } else if (key == "body_id") {
            cam.bodyId = ParseString(v, "body_id");
        } else if (key == "plugged") {
            cam.plugged = ParseBool(v, "plugged");
        } else if (key == "device_sub_type") {
            cam.deviceSubType = ParseU32(v, "device_sub_type");
        } else if (key == "cards") {
            cardsGiven = true;
            for (const auto& c : Items(v, "cards")) {
                cam.cards.push_back(ParseCard(c));
            }
        } else {
            Fail("camera member \"" + key + "\"", v, "unknown member");
        }
    }
    if (!cardsGiven) {
        cam.cards.push_back(SimCardConfig{});
    }
    return cam;
}

}  // namespace

// Range check on top of ParseU64, so that 4294967296 is refused instead of wrapping to 0. The
// parsers above call it too, including ParseI32 for texts.
std::uint32_t ParseU32(const JsonValue& value, std::string_view what) {
    auto v = ParseU64(value, what);
    if (v > 0xFFFFFFFFu) {
        Fail(what, value, "value does not fit in 32 bits");
    }
    return static_cast<std::uint32_t>(v);
}

// Tries the text as an error name first and then as a number, so both a known name and "0x81"
// work. An unknown name fails in ParseU32 with its message about integers and hex text.
std::uint32_t ParseErrorValue(const JsonValue& value) {
    if (value.IsString()) {
        if (auto code = ErrorCodeByName(value.GetString())) {
            return *code;
        }
    }
    return ParseU32(value, "error");
}

// Builds one fault rule from an object in which "fn" is the sole required member. The function
// name is stored as given and not checked against a list, so a misspelt one is accepted here.
SimFaultConfig ParseFaultConfig(const JsonValue& value) {
    SimFaultConfig f;
    for (const auto& m : Members(value, "fault")) {
        const auto& v = m.Value();
        const auto& key = m.Name();
        if (key == "fn") {
            f.fn = ParseString(v, "fault fn");
        } else if (key == "camera") {
            f.camera = ParseI32(v, "fault camera");
        } else if (key == "args") {
            for (const auto& a : Members(v, "fault args")) {
                if (a.Name() == "command") {
                    f.command = ParseU32(a.Value(), "fault command");
                } else if (a.Name() == "param" || a.Name() == "value") {
                    f.param = ParseI32(a.Value(), "fault param");
                } else if (a.Name() == "prop") {
                    f.prop = ParseU32(a.Value(), "fault prop");
                } else {
                    Fail("fault args member \"" + a.Name() + "\"", a.Value(), "unknown member");
                }
            }
        } else if (key == "calls") {
            for (const auto& c : Items(v, "fault calls")) {
                f.calls.push_back(ParseU64(c, "fault call"));
            }
        } else if (key == "times") {
            // "always" is stored as 0, so a plain 0 in the scenario means the same thing.
            if (v.IsString() && v.GetString() == "always") {
                f.times = 0;
            } else {
                f.times = ParseU64(v, "fault times");
            }
        } else if (key == "item_call") {
            f.itemCall = ParseU64(v, "fault item_call");
        } else if (key == "error") {
            f.error = ParseErrorValue(v);
        } else if (key == "result") {
            // Writes the same field as "error" but takes numbers only, not error names.
            f.error = ParseU32(v, "fault result");
        } else if (key == "add_count") {
            f.addCount = ParseU32(v, "fault add_count");
        } else if (key == "delay_ms") {
            f.delayMs = ParseU32(v, "fault delay_ms");
        } else if (key == "hang_ms") {
            // Giving a duration implies the hang, so "hang" need not be set as well. A "hang":
            // false that comes later still turns it off, while hangMs keeps its number.
            f.hang = true;
            f.hangMs = ParseU32(v, "fault hang_ms");
        } else if (key == "hang") {
            f.hang = ParseBool(v, "fault hang");
        } else if (key == "then") {
            f.then = ParseString(v, "fault then");
            if (f.then != "unplug") {
                Fail("fault then", v, "expected \"unplug\"");
            }
        } else {
            Fail("fault member \"" + key + "\"", v, "unknown member");
        }
    }
    // Checked after the loop because members can come in any order; an empty "fn" text counts as
    // missing.
    if (f.fn.empty()) {
        Fail("fault", value, "\"fn\" is required");
    }
    return f;
}

// Builds a fresh table on every call, so one model can change its copy without touching another.
// Scenario files overlay or remove these entries by id.
std::map<std::uint32_t, SimPropertyConfig> BuiltInProperties() {
    std::map<std::uint32_t, SimPropertyConfig> t;
    // The map key is taken from the property itself, so the two agree. Adding an id a second time
    // replaces the first entry.
    auto add = [&t](SimPropertyConfig p) { t[p.id] = std::move(p); };
    add(Text(kEdsPropID_ProductName, "SIM Camera A"));
    add(Text(kEdsPropID_FirmwareVersion, "1.0.0"));
    add(U32(kEdsPropID_BatteryLevel, 87, 0));
    add(U32(kEdsPropID_SaveTo, kEdsSaveTo_Camera, 2, {1, 2, 3}));
    add(U32(kEdsPropID_BatteryQuality, 3, 0));
    add(Text(kEdsPropID_BodyIDEx, ""));  // the camera's body id
    add(U32(kEdsPropID_ImageQuality, 0x0013FF0F, 2,
            {0x0013FF0F, 0x0012FF0F, 0x0113FF0F, 0x0213FF0F, 0x0064FF0F, 0x00640013}));
    {
        auto wb = U32(kEdsPropID_WhiteBalance, 0, 2, {0, 1, 2, 3, 4, 5, 8, 9, 0x17});
        // Changing the type after U32 has built the entry keeps the form and the desc list that
        // U32 set.
        wb.type = kEdsDataType_Int32;
        add(wb);
    }
    add(U32(kEdsPropID_ColorTemperature, 5200, 2, {2500, 3200, 4000, 5200, 6500, 10000}));
    {
        auto ps = U32(kEdsPropID_PictureStyle, 0x81, 2);
        ps.descError = EDS_ERR_PROPERTIES_UNAVAILABLE;  // the size reads, the desc does not
        add(ps);
    }
    add(U32(kEdsPropID_AEMode, 3, 0));
    add(U32(kEdsPropID_DriveMode, 0, 2, {0x00, 0x01, 0x10}));
    add(U32(kEdsPropID_ISOSpeed, 0x48, 2, {0x00, 0x48, 0x50, 0x58, 0x60, 0x68, 0x70}));
    add(U32(kEdsPropID_MeteringMode, 3, 2, {1, 3, 4, 5}));
    add(U32(kEdsPropID_AFMode, 0, 2, {0, 1, 2, 3}));
    add(U32(kEdsPropID_Av, 0x30, 2, {0x20, 0x28, 0x30, 0x38, 0x40, 0x48, 0x50}));
    add(U32(kEdsPropID_Tv, 0x70, 2, {0x58, 0x60, 0x68, 0x70, 0x78, 0x80, 0x88}));
    add(U32(kEdsPropID_ExposureCompensation, 0, 2, {0xF0, 0xF8, 0x00, 0x08, 0x10}));
    {
        SimPropertyConfig fl;
        fl.id = kEdsPropID_FocalLength;
        fl.type = kEdsDataType_Rational;
        // The size is set by hand because a rational is a pair of 32-bit numbers, 8 bytes
        // together. The point further down has 8 bytes for the same reason.
        fl.size = 8;
        fl.value = 50;
        fl.access = 0;
        add(fl);
    }
    add(U32(kEdsPropID_AvailableShots, 999, 0));
    add(Text(kEdsPropID_LensName, "SIM 24-105mm"));
    add(U32(kEdsPropID_LensStatus, 1, 0));
    add(U32(kEdsPropID_PowerZoom_Speed, 1, 2, {1, 2, 3}));
    {
        auto lb = U32(kEdsPropID_LensBarrelStatus, 0, 0);
        // The property stays in the table but carries an error for size, data, desc and set alike.
        // That differs from erasing it, which leaves no entry at all.
        lb.sizeError = lb.dataError = lb.descError = lb.setError = EDS_ERR_DEVICEPROP_NOT_SUPPORTED;
        add(lb);
    }
    add(U32(kEdsPropID_Evf_OutputDevice, 1, 2, {1, 2, 3}));
    add(U32(kEdsPropID_Evf_Mode, 0, 2, {0, 1}));
    add(U32(kEdsPropID_Evf_DepthOfFieldPreview, 0, 2, {0, 1}));
    {
        SimPropertyConfig zp;
        zp.id = kEdsPropID_Evf_ZoomPosition;
        zp.type = kEdsDataType_Point;
        zp.size = 8;
        zp.access = 2;
        add(zp);
    }
    add(U32(kEdsPropID_Evf_AFMode, 1, 2, {0x00, 0x01, 0x02, 0x03, 0x04}));
    add(U32(kEdsPropID_Record, 0, 2, {0, 4}));
    // The entries wrapped in Hidden are ordinary properties with the flag set; a scenario can
    // clear it with "hidden": false for that id.
    add(Hidden(U32(kEdsPropID_TempStatus, 0, 0)));
    add(Hidden(U32(kEdsPropID_FixedMovie, 0, 0)));
    add(Hidden(U32(kEdsPropID_ContinuousAfMode, 0, 2, {0, 1})));
    add(Hidden(U32(kEdsPropID_MovieServoAf, 1, 2, {0, 1})));
    add(Hidden(U32(kEdsPropID_AutoPowerOffSetting, 60, 2, {0, 60, 120, 300})));
    add(Hidden(U32(kEdsPropID_Evf_ViewType, 0, 2, {0, 1})));
    // Not among the ids the system asks for by itself: announced in the open burst.
    add(U32(kEdsPropID_FocusPosition, 0, 0));
    return t;
}

namespace {

// The starting point for every model, whatever its name. The open burst ids below all have entries
// in the built-in table; removing a property from the table later does not take its id out of this
// list.
SimModelConfig BuiltInModel(std::string name) {
    SimModelConfig m;
    m.name = std::move(name);
    m.properties = BuiltInProperties();
    m.openBurstIds = {kEdsPropID_ISOSpeed,     kEdsPropID_Tv,     kEdsPropID_Av,
                      kEdsPropID_ImageQuality, kEdsPropID_AEMode, kEdsPropID_LensStatus,
                      kEdsPropID_FocusPosition};
    return m;
}

}  // namespace

// Gives a ready scenario without any text: model "A" and one camera with a single default card.
// The camera's model name has to match the key under which the model was added.
SimScenario BuiltInScenario() {
    SimScenario s;
    s.models.emplace("A", BuiltInModel("A"));
    SimCameraConfig cam;
    cam.model = "A";
    cam.cards.push_back(SimCardConfig{});
    s.cameras.push_back(std::move(cam));
    return s;
}

// Works in two passes, so "cameras" may stand before "models" in the text. The first pass handles
// the simple members and refuses unknown ones; models and then cameras are built after it.
SimScenario ParseScenario(std::string_view text) {
    JsonValue root;
    try {
        root = Json::ParseJson(text);
    } catch (const Json::JsonReadException& e) {
        // Syntax errors are rethrown as ScenarioError, the type that Fail uses, so callers can
        // handle bad JSON and bad content in one place. The line number is raised by one for the
        // message.
        throw ScenarioError(fmt::format("scenario: line {}, byte {}, at {}: {}", e.Line() + 1,
                                        e.BytePositionInLine(), e.Path(), e.what()));
    }
    SimScenario s;
    // These pointers lead into root, so root must stay alive and unchanged until both have been
    // used below.
    const JsonValue* models = root.Find("models");
    const JsonValue* cameras = root.Find("cameras");
    for (const auto& m : Members(root, "scenario")) {
        const auto& key = m.Name();
        const auto& v = m.Value();
        if (key == "version") {
            // The member is optional, but if it is given it must be 1.
            if (ParseU32(v, "version") != 1) {
                Fail("version", v, "only version 1 is known");
            }
        } else if (key == "seed") {
            s.seed = ParseU64(v, "seed");
        } else if (key == "clock") {
            const auto& c = ParseString(v, "clock");
            if (c != "real" && c != "manual") {
                Fail("clock", v, "expected \"real\" or \"manual\"");
            }
            s.manualClock = c == "manual";
        } else if (key == "timeline") {
            for (const auto& e : Items(v, "timeline")) {
                SimTimelineEntry entry;
                const JsonValue* at = e.Find("at_ms");
                // Both members are required here, yet only the time is parsed. The whole entry is
                // kept as the action, so an unknown action name is not noticed at this point.
                if (at == nullptr || e.Find("action") == nullptr) {
                    Fail("timeline entry", e, "\"at_ms\" and \"action\" are required");
                }
                entry.atMs = ParseU64(*at, "at_ms");
                entry.action = e;
                s.timeline.push_back(std::move(entry));
            }
        } else if (key == "faults") {
            for (const auto& f : Items(v, "faults")) {
                s.faults.push_back(ParseFaultConfig(f));
            }
        } else if (key != "models" && key != "cameras") {
            Fail("scenario member \"" + key + "\"", v, "unknown member");
        }
    }
    if (models != nullptr) {
        for (const auto& m : Members(*models, "models")) {
            // A new name also starts from the full built-in model, so {"B": {}} yields a complete
            // model called B. Built-in "A" is not added beside models from the text.
            auto model = BuiltInModel(m.Name());
            ParseModel(model, m.Value());
            s.models[m.Name()] = std::move(model);
        }
    }
    // Covers both a missing "models" and an empty object. The camera code below depends on it, as
    // it reads begin() without a check.
    if (s.models.empty()) {
        s.models.emplace("A", BuiltInModel("A"));
    }
    if (cameras != nullptr) {
        for (const auto& c : Items(*cameras, "cameras")) {
            auto cam = ParseCamera(c);
            // A camera without a model name takes the first one in the container's own order,
            // which need not be the order in the text. Name the model when there are several.
            if (cam.model.empty()) {
                cam.model = s.models.begin()->first;
            }
            if (!s.models.contains(cam.model)) {
                Fail("camera model \"" + cam.model + "\"", c, "no such model");
            }
            s.cameras.push_back(std::move(cam));
        }
    } else {
        // Without a "cameras" member there is one default camera with one default card. An empty
        // array takes the other branch and gives a scenario with no cameras.
        SimCameraConfig cam;
        cam.model = s.models.begin()->first;
        cam.cards.push_back(SimCardConfig{});
        s.cameras.push_back(std::move(cam));
    }
    return s;
}

}  // namespace Lumiq::Sim
