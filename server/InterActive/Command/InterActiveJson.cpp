#include "server/InterActive/Command/InterActiveJson.hpp"

namespace Lumiqhost::InterActive::Command {

const LumiqServerApi::Json::LumiqJsonContext& InterActiveJson::Console() {
    static const LumiqServerApi::Json::LumiqJsonContext instance =
        LumiqServerApi::Json::LumiqJsonContext::IndentedWithoutConverters();
    return instance;
}

}  // namespace Lumiqhost::InterActive::Command
