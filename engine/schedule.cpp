/*
 * Flattens trees of system configurations into numbered nodes, sorts the nodes into one run order
 * and runs them against a world. Adding a configuration only records nodes, condition sets and
 * ordering constraints and marks the order stale. The sort waits for the next run or order query,
 * which is why a constraint can match a system added after it. During a run, a node's enclosing
 * condition sets are checked before its own conditions, and a set's result is kept for the rest of
 * that run.
 */
#include "engine/schedule.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <queue>

namespace engine {

namespace detail {

std::string name_of_function(const void* address) {
  std::string name = function_name(address);
  if (!name.empty()) return name;
  char buf[48];
  std::snprintf(buf, sizeof buf, "système@%p", address);
  return buf;
}

void missing_for_system(std::string_view what, std::string_view type, const SystemMeta& meta) {
  fail(std::string(what) + " : " + std::string(type) + " (demandée par " + meta.name + ")");
}

}  // namespace detail

ConditionInstance::ConditionInstance(const Condition::Node& node) : kind_(node.kind) {
  // Only leaves carry a def; And, Or and Not leave body_ empty and work through kids_. Calling
  // make() here gives this use of the condition its own parameter state, even when the same node
  // is shared elsewhere.
  if (node.def) {
    body_ = node.def->make();
    meta_.name = node.def->name;
  }
  for (const auto& k : node.kids) kids_.emplace_back(*k);
}

bool ConditionInstance::evaluate(World& world) {
  switch (kind_) {
    case Condition::Kind::Leaf:
      return detail::run_instance<bool>(body_, meta_, world);
    case Condition::Kind::And:
      // Short-circuiting means a right-hand condition that is not reached does not run, so its
      // last_run stays put and it can still notice an earlier change when it is next evaluated.
      return kids_[0].evaluate(world) && kids_[1].evaluate(world);
    case Condition::Kind::Or:
      return kids_[0].evaluate(world) || kids_[1].evaluate(world);
    case Condition::Kind::Not:
      return !kids_[0].evaluate(world);
  }
  return false;
}

void Schedule::add(const SystemConfig& config, std::source_location where) {
  add_config(config, {}, where);
  dirty_ = true;
}

std::vector<std::size_t> Schedule::add_config(const SystemConfig& c, std::vector<std::size_t> sets,
                                              std::source_location where) {
  std::vector<std::size_t> leaves;
  if (c.def()) {
    Node n;
    n.def = c.def();
    n.name = c.name().empty() ? c.def()->name : c.name();
    n.body = c.def()->make();
    // The instance carries the display name so that a missing-parameter message can say which
    // system asked.
    n.meta.name = n.name;
    n.sets = std::move(sets);
    for (const auto& cond : c.conditions()) n.conditions.emplace_back(*cond.node());
    n.where = where;
    leaves.push_back(nodes_.size());
    nodes_.push_back(std::move(n));
  } else {
    if (!c.conditions().empty()) {
      Set s;
      for (const auto& cond : c.conditions()) s.conditions.emplace_back(*cond.node());
      // The index is appended before the members are visited, so they all inherit it, after the
      // sets of the outer levels.
      sets.push_back(sets_.size());
      sets_.push_back(std::move(s));
    }
    std::vector<std::size_t> previous;
    for (const auto& m : c.members()) {
      auto inner = add_config(m, sets, where);
      if (c.chained()) {
        // Every leaf of one member must precede every leaf of the next. For chain(a, group(b, c),
        // d) this gives a-b, a-c, then b-d and c-d.
        for (auto a : previous) {
          for (auto b : inner) edges_.emplace_back(a, b);
        }
        previous = inner;
      }
      leaves.insert(leaves.end(), inner.begin(), inner.end());
    }
  }
  // Constraints on a chain or group cover all its leaves. The keys are stored unresolved, because
  // the system they name may not be registered yet.
  for (auto k : c.before_keys()) key_orders_.push_back({leaves, k, true});
  for (auto k : c.after_keys()) key_orders_.push_back({leaves, k, false});
  return leaves;
}

void Schedule::build() {
  const std::size_t n = nodes_.size();
  std::vector<std::vector<std::size_t>> succ(n), preds(n);
  auto edge = [&](std::size_t a, std::size_t b) {
    succ[a].push_back(b);
    preds[b].push_back(a);
  };
  for (auto [a, b] : edges_) edge(a, b);
  for (const auto& ko : key_orders_) {
    for (std::size_t t = 0; t < n; ++t) {
      // Closures have a null key and cannot be targets. A function registered several times
      // matches at each of its nodes.
      if (nodes_[t].def->key == nullptr || nodes_[t].def->key != ko.key) continue;
      for (auto s : ko.nodes) ko.before ? edge(s, t) : edge(t, s);
    }
  }
  std::vector<std::size_t> indeg(n);
  // Repeated edges do no harm: a pair recorded twice counts twice here and is also decremented
  // twice through succ.
  for (std::size_t i = 0; i < n; ++i) indeg[i] = preds[i].size();
  // The smallest ready index comes out first, which keeps registration order where nothing else
  // decides. With nodes 0, 1, 2 and the single edge 2 to 0, the order is 1, 2, 0.
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
  for (std::size_t i = 0; i < n; ++i) {
    if (indeg[i] == 0) ready.push(i);
  }
  order_.clear();
  std::vector<bool> done(n, false);
  while (!ready.empty()) {
    auto i = ready.top();
    ready.pop();
    done[i] = true;
    order_.push_back(i);
    for (auto s : succ[i]) {
      if (--indeg[s] == 0) ready.push(s);
    }
  }
  // Nodes on a cycle, or downstream of one, never reach an in-degree of zero and are missing from
  // order_.
  if (order_.size() != n) report_cycle(preds, done);
  dirty_ = false;
}

void Schedule::report_cycle(const std::vector<std::vector<std::size_t>>& preds,
                            const std::vector<bool>& done) const {
  // Every node left has a predecessor that is left too: walking back along
  // them must come round to a node already seen.
  std::size_t start = 0;
  while (done[start]) ++start;
  std::vector<std::size_t> path;
  std::vector<std::size_t> seen_at(nodes_.size(), SIZE_MAX);
  std::size_t cur = start;
  while (seen_at[cur] == SIZE_MAX) {
    seen_at[cur] = path.size();
    path.push_back(cur);
    for (auto p : preds[cur]) {
      if (!done[p]) {
        cur = p;
        break;
      }
    }
  }
  // The walk may start outside the cycle, so the lead-in is dropped. A path 0, 2, 1 that returns
  // to 2 leaves 2, 1; reversing it gives execution order, since the walk followed predecessors.
  std::vector<std::size_t> cycle(path.begin() + static_cast<std::ptrdiff_t>(seen_at[cur]), path.end());
  std::reverse(cycle.begin(), cycle.end());
  std::string msg = "cycle dans l'ordre des systèmes du programme « " + name_ + " » : ";
  for (auto i : cycle) {
    const auto& node = nodes_[i];
    msg += node.name + " (" + node.where.file_name() + ":" + std::to_string(node.where.line()) + ") → ";
  }
  msg += nodes_[cycle.front()].name;
  fail(msg);
}

void Schedule::run(World& world) {
  if (dirty_) build();
  // -1 means not evaluated yet in this run, 0 failed, 1 passed.
  std::vector<signed char> set_result(sets_.size(), -1);
  for (auto i : order_) {
    Node& node = nodes_[i];
    bool ok = true;
    for (auto s : node.sets) {
      if (set_result[s] < 0) {
        bool r = true;
        for (auto& c : sets_[s].conditions) {
          if (!c.evaluate(world)) {
            r = false;
            break;
          }
        }
        set_result[s] = r ? 1 : 0;
      }
      if (set_result[s] == 0) {
        ok = false;
        break;
      }
    }
    if (ok) {
      for (auto& c : node.conditions) {
        if (!c.evaluate(world)) {
          ok = false;
          break;
        }
      }
    }
    // A skipped system keeps its old last_run, so when it next runs it still sees the changes made
    // in between.
    if (ok) detail::run_instance<void>(node.body, node.meta, world);
  }
}

std::vector<std::string> Schedule::order() {
  if (dirty_) build();
  std::vector<std::string> out;
  for (auto i : order_) out.push_back(nodes_[i].name);
  return out;
}

}  // namespace engine
