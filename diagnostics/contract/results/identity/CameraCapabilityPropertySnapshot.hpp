#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/results/identity/CameraCapabilityEnumValue.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Identity {

// The probe result of one camera property: what the size and descriptor reads
// gave, with their states and SDK errors.
class CameraCapabilityPropertySnapshot final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string Category{};
        std::string Name{};
        std::uint32_t PropertyId{};
        bool Supported{};
        bool CanRead{};
        bool CanEnumerateValues{};
        bool CanSet{};
        std::string SupportLevel{};
        std::string Reason{};
        std::string ReadState{};
        std::optional<std::uint32_t> ReadError{};
        std::optional<std::string> DescriptorState{};
        std::optional<std::uint32_t> DescriptorError{};
        std::optional<std::int32_t> DataType{};
        std::optional<std::int32_t> DataSizeBytes{};
        std::optional<std::int32_t> DescriptorForm{};
        std::optional<std::uint32_t> DescriptorAccess{};
        std::vector<std::int32_t> DescriptorValues{};
        std::vector<CameraCapabilityEnumValue> DescriptorValueLabels{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    CameraCapabilityPropertySnapshot() = default;
    CameraCapabilityPropertySnapshot(
        std::string category, std::string name, std::uint32_t propertyId, bool supported, bool canRead,
        bool canEnumerateValues, bool canSet, std::string supportLevel, std::string reason,
        std::string readState, std::optional<std::uint32_t> readError,
        std::optional<std::string> descriptorState, std::optional<std::uint32_t> descriptorError,
        std::optional<std::int32_t> dataType, std::optional<std::int32_t> dataSizeBytes,
        std::optional<std::int32_t> descriptorForm, std::optional<std::uint32_t> descriptorAccess,
        std::vector<std::int32_t> descriptorValues,
        std::vector<CameraCapabilityEnumValue> descriptorValueLabels);
    explicit CameraCapabilityPropertySnapshot(Fields fields) : fields_(std::move(fields)) {}

    const std::string& Category() const { return fields_.Category; }
    const std::string& Name() const { return fields_.Name; }
    std::uint32_t PropertyId() const { return fields_.PropertyId; }
    bool Supported() const { return fields_.Supported; }
    bool CanRead() const { return fields_.CanRead; }
    bool CanEnumerateValues() const { return fields_.CanEnumerateValues; }
    bool CanSet() const { return fields_.CanSet; }
    const std::string& SupportLevel() const { return fields_.SupportLevel; }
    const std::string& Reason() const { return fields_.Reason; }
    const std::string& ReadState() const { return fields_.ReadState; }
    const std::optional<std::uint32_t>& ReadError() const { return fields_.ReadError; }
    const std::optional<std::string>& DescriptorState() const { return fields_.DescriptorState; }
    const std::optional<std::uint32_t>& DescriptorError() const { return fields_.DescriptorError; }
    const std::optional<std::int32_t>& DataType() const { return fields_.DataType; }
    const std::optional<std::int32_t>& DataSizeBytes() const { return fields_.DataSizeBytes; }
    const std::optional<std::int32_t>& DescriptorForm() const { return fields_.DescriptorForm; }
    const std::optional<std::uint32_t>& DescriptorAccess() const { return fields_.DescriptorAccess; }
    const std::vector<std::int32_t>& DescriptorValues() const { return fields_.DescriptorValues; }
    const std::vector<CameraCapabilityEnumValue>& DescriptorValueLabels() const {
        return fields_.DescriptorValueLabels;
    }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const CameraCapabilityPropertySnapshot& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Identity
