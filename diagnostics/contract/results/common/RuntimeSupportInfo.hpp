#pragma once

#include <cstdint>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Common {

// Which camera-dependent methods can run now; both members are set from the same
// condition (a camera session is active).
class RuntimeSupportInfo final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        bool DownloadFile{};
        bool RunSpeedTest{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    RuntimeSupportInfo() = default;
    RuntimeSupportInfo(bool downloadFile, bool runSpeedTest);
    explicit RuntimeSupportInfo(Fields fields) : fields_(std::move(fields)) {}

    bool DownloadFile() const { return fields_.DownloadFile; }
    bool RunSpeedTest() const { return fields_.RunSpeedTest; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const RuntimeSupportInfo& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Common
