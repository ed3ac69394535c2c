#pragma once
// Registration of systems into schedules and their ordering.
//
//   app.add_systems(Update, chain(a, b, chain(c, d), e).run_if(in_game));
//   app.add_systems(Update, group(f, g).run_if(in_state(AppState::Menu)));
//   app.add_systems(Update, SystemConfig(h).after(play::animate_shot));
//
// A chain runs its members one after the other in the listed order (a
// nested chain or group is one member); a group binds nothing among its
// members. A condition on a chain or group is evaluated once per schedule
// run, when its first member is reached, and holds for all members as one.
// `before`/`after` name systems by their function and may point to systems
// registered later or by other plugins; a name that matches nothing in the
// schedule binds nothing. Systems that nothing orders run in registration
// order, so equal registrations always give the same order. An ordering
// cycle stops the program naming the systems in the cycle.

#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "engine/system.hpp"

namespace engine {

// The identity of a system for ordering: its function.
struct SystemKey {
  template <class R, class... P>
  SystemKey(R (*f)(P...)) : key(reinterpret_cast<const void*>(f)) {}
  const void* key;
};

class SystemConfig {
 public:
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, SystemConfig>)
  SystemConfig(F f) : def_(make_system_def<void>(std::move(f))) {}

  static SystemConfig make_set(std::vector<SystemConfig> members, bool chained) {
    SystemConfig c;
    c.members_ = std::move(members);
    c.chained_ = chained;
    return c;
  }

  SystemConfig& run_if(Condition c) & {
    conditions_.push_back(std::move(c));
    return *this;
  }
  SystemConfig&& run_if(Condition c) && { return std::move(run_if(std::move(c))); }
  SystemConfig& before(SystemKey k) & {
    before_.push_back(k.key);
    return *this;
  }
  SystemConfig&& before(SystemKey k) && { return std::move(before(k)); }
  SystemConfig& after(SystemKey k) & {
    after_.push_back(k.key);
    return *this;
  }
  SystemConfig&& after(SystemKey k) && { return std::move(after(k)); }
  // Name shown in diagnostics (default: the function's name).
  SystemConfig& named(std::string name) & {
    name_ = std::move(name);
    return *this;
  }
  SystemConfig&& named(std::string name) && { return std::move(named(std::move(name))); }

  const std::shared_ptr<const SystemDef<void>>& def() const { return def_; }
  const std::vector<SystemConfig>& members() const { return members_; }
  bool chained() const { return chained_; }
  const std::vector<Condition>& conditions() const { return conditions_; }
  const std::vector<const void*>& before_keys() const { return before_; }
  const std::vector<const void*>& after_keys() const { return after_; }
  const std::string& name() const { return name_; }

 private:
  SystemConfig() = default;
  std::shared_ptr<const SystemDef<void>> def_;  // null for a chain or group
  std::vector<SystemConfig> members_;
  bool chained_ = false;
  std::vector<Condition> conditions_;
  std::vector<const void*> before_;
  std::vector<const void*> after_;
  std::string name_;
};

// Members run one after the other, in this order.
template <class... A>
SystemConfig chain(A&&... members) {
  return SystemConfig::make_set({SystemConfig(std::forward<A>(members))...}, true);
}
// Members share conditions and orderings but are not ordered among themselves.
template <class... A>
SystemConfig group(A&&... members) {
  return SystemConfig::make_set({SystemConfig(std::forward<A>(members))...}, false);
}

class Schedule {
 public:
  explicit Schedule(std::string name) : name_(std::move(name)) {}
  Schedule(Schedule&&) = default;
  Schedule& operator=(Schedule&&) = default;

  void add(const SystemConfig& config, std::source_location where);
  void run(World& world);
  // Names of the systems in the order they run.
  std::vector<std::string> order();
  std::size_t size() const { return nodes_.size(); }
  const std::string& name() const { return name_; }

 private:
  struct Node {
    std::shared_ptr<const SystemDef<void>> def;
    std::string name;
    std::function<void(World&, SystemMeta&)> body;
    SystemMeta meta;
    std::vector<std::size_t> sets;  // enclosing chains/groups with conditions, outermost first
    std::vector<ConditionInstance> conditions;
    std::source_location where;
  };
  struct Set {
    std::vector<ConditionInstance> conditions;
  };
  struct KeyOrder {
    std::vector<std::size_t> nodes;
    const void* key;
    bool before;
  };

  std::vector<std::size_t> add_config(const SystemConfig& c, std::vector<std::size_t> sets,
                                      std::source_location where);
  void build();
  [[noreturn]] void report_cycle(const std::vector<std::vector<std::size_t>>& preds,
                                 const std::vector<bool>& done) const;

  std::string name_;
  std::vector<Node> nodes_;
  std::vector<Set> sets_;
  std::vector<std::pair<std::size_t, std::size_t>> edges_;  // first runs before second
  std::vector<KeyOrder> key_orders_;
  std::vector<std::size_t> order_;
  bool dirty_ = true;
};

}  // namespace engine
