#pragma once

#include "protocol/json/LumiqJsonContext.hpp"

namespace Lumiqhost::InterActive::Command {

// The codec instance the console prints results with: the wire codec's tables, exact keys, no
// converters, indented output. Made on first use; any thread.
struct InterActiveJson {
    static const LumiqServerApi::Json::LumiqJsonContext& Console();
};

}  // namespace Lumiqhost::InterActive::Command
