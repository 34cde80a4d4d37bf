#pragma once
// Fault rules: each matches calls by function, camera, arguments and call number,
// and says what to do to a matching call (give an error, wait, hang, unplug).
// Not thread-safe; the simulator's lock guards it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "simulator/SimScenario.hpp"

namespace Lumiq::Sim {

// What a call is about, as far as the rules can match it.
struct SimCallFacts {
    std::string_view fn{};
    std::optional<int> camera{};
    std::optional<std::uint32_t> command{};
    std::optional<std::int32_t> param{};
    std::optional<std::uint32_t> prop{};
    std::optional<std::uint64_t> item{};  // the file a download call is on
};

struct SimFaultAction {
    std::optional<std::uint32_t> error;
    std::uint32_t addCount = 0;
    std::uint32_t delayMs = 0;
    bool hang = false;
    std::optional<std::uint32_t> hangMs;  // none: for ever
    bool unplug = false;
    std::optional<int> unplugCamera;
};

class SimFaults {
  public:
    void Clear() { rules_.clear(); }
    void Add(SimFaultConfig config) { rules_.push_back(Rule{std::move(config), 0, {}}); }
    // Counts the call against every matching rule and merges what the firing rules ask
    // (the first rule with an error gives the error). A rule that can fire no more (its
    // `times` or its last listed call has passed) is dropped, so that a long run that
    // keeps adding one-off rules keeps a short list.
    SimFaultAction Match(const SimCallFacts& facts);
    std::size_t RuleCount() const noexcept { return rules_.size(); }

  private:
    struct Rule {
        SimFaultConfig config;
        std::uint64_t matched;
        std::map<std::uint64_t, std::uint64_t> perItem;
    };
    static bool Spent(const Rule& rule);
    std::vector<Rule> rules_;
};

}  // namespace Lumiq::Sim
