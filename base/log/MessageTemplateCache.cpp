#include "base/log/MessageTemplateCache.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace Lumiq::Log {

namespace {

struct Cache {
    std::shared_mutex mutex;
    std::map<std::string, std::shared_ptr<const MessageTemplate>, std::less<>> entries;
};

// Never destroyed: threads left running at process exit may still log while static objects go away.
Cache& TheCache() {
    static Cache* cache = new Cache;
    return *cache;
}

}  // namespace

std::shared_ptr<const MessageTemplate> MessageTemplateCache::Get(std::string_view text) {
    Cache& cache = TheCache();
    {
        std::shared_lock lock(cache.mutex);
        if (auto it = cache.entries.find(text); it != cache.entries.end()) {
            return it->second;
        }
    }
    auto parsed = MessageTemplate::Parse(text);
    std::unique_lock lock(cache.mutex);
    if (auto it = cache.entries.find(text); it != cache.entries.end()) {
        return it->second;
    }
    if (cache.entries.size() < kMaxEntries) {
        cache.entries.emplace(std::string(text), parsed);
    }
    return parsed;
}

}  // namespace Lumiq::Log
