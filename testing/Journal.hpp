#pragma once
// An ordered record of events from any number of threads, for tests that check what happened in
// which order.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Lumiq::Testing {

class Journal {
  public:
    void Add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> Entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;  // guarded by mutex_
};

}  // namespace Lumiq::Testing
