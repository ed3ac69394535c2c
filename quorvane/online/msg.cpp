/*
 * Turns game messages into JSON objects and back, including the message log that a Sync carries.
 * to_value writes the tag "k" from the variant's index, then the fields of the type it holds;
 * from_value finds the tag, maps it to the same index and reads that type's fields. NET_MSG_TAGS,
 * the order of NetMsg::Kind and the case numbers in from_value must therefore agree. A log entry
 * holds a whole message, so both directions call themselves again through the log helpers. Errors
 * come back as json::Result values.
 */
#include "quorvane/online/msg.hpp"

#include <utility>

#include "json/build.hpp"
#include "json/parse.hpp"
#include "json/read.hpp"
#include "json/write.hpp"
#include "quorvane/settings/settings_json.hpp"

namespace quorvane::online {

namespace msg {
// Defined out of the class because LogEntry is still incomplete where Sync is declared. The fields
// are listed by hand, so a new one must be added here to count in comparisons.
bool operator==(const Sync& a, const Sync& b) { return a.to == b.to && a.start == b.start && a.log == b.log; }
}  // namespace msg

namespace {

json::Value log_to_value(const std::vector<LogEntry>& log) {
  json::Array a;
  a.reserve(log.size());
  for (const auto& e : log) {
    a.push_back(json::ObjectWriter{2}.field("from", e.from).add("msg", e.msg.to_value()).finish());
  }
  return json::Value(std::move(a));
}

json::Result<LogEntry> read_log_entry(const json::Value& v) {
  json::RecordReader r(v, "LogEntry", 2);
  LogEntry e;
  r.required("from", e.from);
  // A missing "msg" leaves m null and the entry's message at its default. A broken one hands its
  // error to the reader, so both cases are settled in finish_record.
  if (const json::Value* m = r.required_field("msg")) {
    auto parsed = NetMsg::from_value(*m);
    if (!parsed) r.fail(std::move(parsed.error()));
    else e.msg = std::move(*parsed);
  }
  return json::finish_record(r, std::move(e));
}

json::Result<GameAction> read_game_action(const json::Value& v) { return action_from_json(v); }

// Lifts a concrete message into NetMsg. Each message type occurs once in the variant, so T alone
// selects the alternative; an error passes through unchanged.
template <class T>
json::Result<NetMsg> wrap(json::Result<T> r) {
  if (!r) return std::unexpected(std::move(r.error()));
  return NetMsg{std::move(*r)};
}

}  // namespace

json::Value NetMsg::to_value() const {
  json::ObjectWriter w;
  // The index picks the tag: a Chat is alternative 5, which gives "chat".
  w.add("k", json::Value(NET_MSG_TAGS[kind.index()]));
  std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, msg::Roster>) {
          w.add("players", quorvane::to_json(m.players)).field("protocol", m.protocol);
        } else if constexpr (std::is_same_v<T, msg::Lobby>) {
          w.field("course", m.course).field("format", m.format);
        } else if constexpr (std::is_same_v<T, msg::Start>) {
          // The start's members are laid flat beside "k" instead of under a "start" key, which is
          // why from_value can give the whole object to read_start. A Sync nests its start.
          json::Object members;
          append_start_members(members, m.start);
          for (auto& member : members) w.add(member.key, std::move(member.value));
        } else if constexpr (std::is_same_v<T, msg::Shot>) {
          w.field("seq", m.seq).add("shot", to_json(m.shot));
        } else if constexpr (std::is_same_v<T, msg::Act>) {
          w.field("seq", m.seq).add("action", action_to_json(m.action));
        } else if constexpr (std::is_same_v<T, msg::Chat>) {
          w.field("text", m.text);
        } else if constexpr (std::is_same_v<T, msg::Left>) {
          w.field("id", m.id).field("to", m.to);
        } else if constexpr (std::is_same_v<T, msg::Reassign>) {
          w.field("owner", m.owner).field("to", m.to);
        } else {
          // Reached by Sync alone. A new message type without its own branch would land here and
          // fail to compile unless it had these three fields.
          w.field("to", m.to).add("start", to_json(m.start)).add("log", log_to_value(m.log));
        }
      },
      kind);
  return w.finish();
}

std::string NetMsg::serialize() const { return json::write_compact(to_value()); }

json::Result<NetMsg> NetMsg::parse(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return std::unexpected(std::move(v.error()));
  return from_value(*v);
}

json::Result<NetMsg> NetMsg::from_value(const json::Value& v) {
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "a game message object"));
  const json::Value* tag = nullptr;
  // The scan goes on after the first "k" so that a second one is refused: {"k":"chat","k":"left"}
  // is an error, not a chat. The tag may stand anywhere in the object.
  for (const auto& m : v.as_object()) {
    if (m.key != "k") continue;
    if (tag) return std::unexpected(json::duplicate_field(m));
    tag = &m.value;
  }
  if (!tag) return std::unexpected(json::missing_field("k", v));
  if (!tag->is_string()) return std::unexpected(json::invalid_type(*tag, "a string"));
  // An unknown name ends here with an error, so the switch sees only positions in NET_MSG_TAGS.
  auto index = json::variant_from_name(tag->as_string(), NET_MSG_TAGS);
  if (!index) return std::unexpected(std::move(index.error()));

  switch (*index) {
    case 0: {
      json::RecordReader r(v, "Roster", 2);
      msg::Roster m;
      r.required("players", m.players, read_players);
      r.required("protocol", m.protocol);
      return wrap(json::finish_record(r, std::move(m)));
    }
    case 1: {
      json::RecordReader r(v, "Lobby", 2);
      msg::Lobby m;
      r.required("course", m.course);
      r.required("format", m.format);
      return wrap(json::finish_record(r, std::move(m)));
    }
    case 2: {
      auto s = read_start(v);
      if (!s) return std::unexpected(std::move(s.error()));
      return NetMsg{msg::Start{std::move(*s)}};
    }
    case 3: {
      json::RecordReader r(v, "Shot", 2);
      msg::Shot m;
      r.required("seq", m.seq);
      r.required("shot", m.shot, read_net_shot);
      return wrap(json::finish_record(r, std::move(m)));
    }
    case 4: {
      json::RecordReader r(v, "Act", 2);
      msg::Act m;
      r.required("seq", m.seq);
      r.required("action", m.action, read_game_action);
      return wrap(json::finish_record(r, std::move(m)));
    }
    case 5: {
      json::RecordReader r(v, "Chat", 1);
      msg::Chat m;
      r.required("text", m.text);
      return wrap(json::finish_record(r, std::move(m)));
    }
    case 6: {
      json::RecordReader r(v, "Left", 2);
      msg::Left m;
      r.required("id", m.id);
      r.required("to", m.to);
      return wrap(json::finish_record(r, std::move(m)));
    }
    case 7: {
      json::RecordReader r(v, "Reassign", 2);
      msg::Reassign m;
      r.required("owner", m.owner);
      r.required("to", m.to);
      return wrap(json::finish_record(r, std::move(m)));
    }
    // Index 8, "sync", is the one left over. A tag added to the list needs its own case, or its
    // messages would be read as a Sync.
    default: {
      json::RecordReader r(v, "Sync", 3);
      msg::Sync m;
      r.required("to", m.to);
      r.required("start", m.start, read_start);
      // Each entry goes through from_value again, so logged messages meet the same rules as one
      // that arrives alone.
      r.required("log", m.log, json::list_of(read_log_entry));
      return wrap(json::finish_record(r, std::move(m)));
    }
  }
}

}  // namespace quorvane::online
