/*
 * Turns in-round requests into JSON and back. Writing looks up the name by the variant's index and
 * adds a payload for Choose and Drop alone. Reading first tries the empty-object spelling of a
 * unit variant, then passes the value to the tagged reader and builds the action from the index it
 * returns. The name table, the shape table, the switches and the alternatives of GameAction all
 * rely on one shared order, so they have to be changed together.
 */
#include "quorvane/rules/actions.hpp"

#include <array>

#include "json/build.hpp"
#include "json/parse.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace quorvane::inline rules {
namespace {

constexpr std::array<std::string_view, 6> action_names = {"Quorvane", "PickUp", "Rehit", "Concede", "Choose", "Drop"};
constexpr std::array<json::VariantSpec, 6> action_variants = {{
    {"Quorvane", json::Shape::unit},
    {"PickUp", json::Shape::unit},
    {"Rehit", json::Shape::unit},
    {"Concede", json::Shape::unit},
    {"Choose", json::Shape::newtype},
    {"Drop", json::Shape::structure},
}};

json::Result<ballflight::Lie> read_lie(const json::Value& v) {
  return json::read_enum<ballflight::Lie>(v, ballflight::LIE_NAMES);
}

// {"PickUp":{}}: a unit variant written with an empty object.
bool unit_with_empty_object(const json::Value& v, std::size_t& index) {
  if (!v.is_object() || v.as_object().size() != 1) return false;
  const json::Member& m = v.as_object().front();
  if (!m.value.is_object() || !m.value.as_object().empty()) return false;
  // Only unit shapes match, so {"PickUp":{}} gives index 1 while {"Choose":{}} and {"Drop":{}}
  // return false.
  for (std::size_t i = 0; i < action_variants.size(); ++i) {
    if (action_variants[i].shape == json::Shape::unit && action_variants[i].name == m.key) {
      index = i;
      return true;
    }
  }
  return false;
}

// The default stands for index 3; action_from_json handles 4 and 5 itself before it gets here.
GameAction unit_action(std::size_t index) {
  switch (index) {
    case 0: return action::Quorvane{};
    case 1: return action::PickUp{};
    case 2: return action::Rehit{};
    default: return action::Concede{};
  }
}

}  // namespace

json::Value action_to_json(const GameAction& action) {
  const std::string_view name = action_names[action.index()];
  if (const auto* choose = std::get_if<action::Choose>(&action)) {
    return json::tagged_value(name, json::Value(choose->index));
  }
  if (const auto* drop = std::get_if<action::Drop>(&action)) {
    return json::tagged_value(name, json::ObjectWriter{3}
                                        .add("pos", json::point3(drop->pos))
                                        .add("lie", json::Value(ballflight::lie_name(drop->lie)))
                                        .field("penalty", drop->penalty)
                                        .finish());
  }
  return json::Value(name);
}

std::string write_action(const GameAction& action) { return json::write_compact(action_to_json(action)); }

json::Result<GameAction> action_from_json(const json::Value& v) {
  std::size_t unit = 0;
  // A miss is not an error yet: the value, for example a plain string, goes on to read_tagged,
  // which reports what is wrong with it.
  if (unit_with_empty_object(v, unit)) return unit_action(unit);
  auto tagged = json::read_tagged(v, action_variants);
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  switch (tagged->index) {
    case 4: {
      auto index = json::read_u64(*tagged->payload);
      if (!index) return std::unexpected(std::move(index.error()));
      return action::Choose{*index};
    }
    case 5: {
      // The fields are read into `drop` one after another and failures surface only in finish(),
      // so `drop` must not be returned before that check.
      auto r = json::RecordReader::with_expecting(*tagged->payload, "struct variant GameAction::Drop", 3);
      action::Drop drop;
      r.required("pos", drop.pos, [](const json::Value& p) { return json::read_point3(p); });
      r.required("lie", drop.lie, read_lie);
      r.required("penalty", drop.penalty);
      if (auto e = r.finish()) return std::unexpected(std::move(*e));
      return drop;
    }
    default: return unit_action(tagged->index);
  }
}

json::Result<GameAction> read_action(std::string_view text) { return json::read_text(text, action_from_json); }

}  // namespace quorvane::rules
