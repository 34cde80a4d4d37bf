#include "photogrammetry/Uuid.hpp"

#include <uuid/uuid.h>

#include <algorithm>

namespace Meshfold {

std::string NewUpperCaseUuid() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_upper(id, text);
    return std::string(text);
}

bool IsUpperCaseUuid(std::string_view text) {
    uuid_t id;
    return text.size() == 36 &&
           std::none_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'f'; }) &&
           uuid_parse(std::string(text).c_str(), id) == 0;
}

}  // namespace Meshfold
