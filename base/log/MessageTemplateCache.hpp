#pragma once
// The process-wide cache of parsed message templates, keyed by template text. Each distinct text is
// parsed once; past a bound of distinct texts, new texts are parsed on every use instead of being kept
// (so generated text cannot grow the cache without limit). Safe from any thread.

#include <memory>
#include <string_view>

#include "base/log/MessageTemplate.hpp"

namespace Lumiq::Log {

class MessageTemplateCache {
  public:
    static constexpr std::size_t kMaxEntries = 1000;

    static std::shared_ptr<const MessageTemplate> Get(std::string_view text);
};

}  // namespace Lumiq::Log
