#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace EDSDKLib {

// A library opened at the first function lookup and kept open for the object's life; each function is
// looked up by name once and kept. Lookups are safe from any thread. A missing library or function
// throws NativeLibraryException naming it (and a later lookup tries again).
class LazyLibrary {
  public:
    explicit LazyLibrary(std::string path) : path_(std::move(path)) {}
    ~LazyLibrary();
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    const std::string& Path() const noexcept { return path_; }

    void* Resolve(const char* name);
    template <class Function>
    Function Bind(const char* name) {
        return reinterpret_cast<Function>(Resolve(name));
    }

  private:
    const std::string path_;
    std::mutex mutex_;
    void* handle_ = nullptr;
    std::unordered_map<std::string, void*> functions_;
};

}  // namespace EDSDKLib
