#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Storage {

// One camera volume: position in the camera's volume list, name, path ("/DCIM"),
// free and total bytes (the largest i64 when the camera's value does not fit) and
// whether it can be written.
class StorageVolumeInfo final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::int32_t Index{};
        std::string Name{};
        std::string Path{};
        std::int64_t FreeBytes{};
        std::int64_t TotalBytes{};
        bool Writable{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    StorageVolumeInfo() = default;
    StorageVolumeInfo(std::int32_t index, std::string name, std::string path, std::int64_t freeBytes,
                      std::int64_t totalBytes, bool writable);
    explicit StorageVolumeInfo(Fields fields) : fields_(std::move(fields)) {}

    std::int32_t Index() const { return fields_.Index; }
    const std::string& Name() const { return fields_.Name; }
    const std::string& Path() const { return fields_.Path; }
    std::int64_t FreeBytes() const { return fields_.FreeBytes; }
    std::int64_t TotalBytes() const { return fields_.TotalBytes; }
    bool Writable() const { return fields_.Writable; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const StorageVolumeInfo& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Storage
