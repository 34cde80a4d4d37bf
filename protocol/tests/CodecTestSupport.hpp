#pragma once

#include <string>

#include "base/json/JsonReader.hpp"
#include "protocol/json/LumiqJsonContext.hpp"

namespace LumiqServerApi {

// The codec the wire tests read and write with: the protocol's default context.
inline const Json::LumiqJsonContext& Codec() {
    return Json::LumiqJsonContext::Default();
}

// The message of the JsonReadException that `read` throws, or "no error" when it reads.
template <class Read>
std::string ReadError(Read read) {
    try {
        read();
    } catch (const Lumiq::Json::JsonReadException& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace LumiqServerApi
