#include "simulator/SimFaults.hpp"

#include <algorithm>

namespace Lumiq::Sim {

SimFaultAction SimFaults::Match(const SimCallFacts& facts) {
    SimFaultAction action;
    for (auto& rule : rules_) {
        const auto& s = rule.config;
        if (s.fn != "*" && s.fn != facts.fn) {
            continue;
        }
        if (s.camera && (!facts.camera || *facts.camera != *s.camera)) {
            continue;
        }
        if (s.command && (!facts.command || *facts.command != *s.command)) {
            continue;
        }
        if (s.param && (!facts.param || *facts.param != *s.param)) {
            continue;
        }
        if (s.prop && (!facts.prop || *facts.prop != *s.prop)) {
            continue;
        }
        bool fires = false;
        if (s.itemCall) {
            if (!facts.item) {
                continue;
            }
            fires = ++rule.perItem[*facts.item] == *s.itemCall;
        } else {
            ++rule.matched;
            if (!s.calls.empty()) {
                fires = std::find(s.calls.begin(), s.calls.end(), rule.matched) != s.calls.end();
            } else {
                fires = s.times == 0 || rule.matched <= s.times;
            }
        }
        if (!fires) {
            continue;
        }
        if (s.error && !action.error) {
            action.error = s.error;
        }
        action.addCount += s.addCount;
        action.delayMs = std::max(action.delayMs, s.delayMs);
        if (s.hang) {
            action.hang = true;
            action.hangMs = s.hangMs;
        }
        if (s.then == "unplug") {
            action.unplug = true;
            action.unplugCamera = s.camera ? s.camera : facts.camera;
        }
    }
    std::erase_if(rules_, Spent);
    return action;
}

bool SimFaults::Spent(const Rule& rule) {
    const auto& s = rule.config;
    if (s.itemCall) {
        return false;  // counted per item: any new item can still reach its call
    }
    if (!s.calls.empty()) {
        return rule.matched >= *std::max_element(s.calls.begin(), s.calls.end());
    }
    return s.times != 0 && rule.matched >= s.times;
}

}  // namespace Lumiq::Sim
