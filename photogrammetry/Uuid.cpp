#include "photogrammetry/Uuid.hpp"

#include <uuid/uuid.h>

namespace Meshfold {

std::string NewUpperCaseUuid() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_upper(id, text);
    return std::string(text);
}

}  // namespace Meshfold
