/*
 * Turns relay messages into compact JSON text and reads such text back. Writing visits the
 * message's variant and appends to one string, which is closed after the visit. Reading goes over
 * the same text twice: the first pass finds the tag, the second fills a fresh message through a
 * table of fields whose readers hold references into that message. The first fault met stops the
 * reading and travels up as a json::Error, which the two `parse` functions turn into a line and a
 * column. Nothing is kept between calls.
 */
#include "relay/protocol.hpp"

#include <array>
#include <functional>
#include <span>

#include "json/error.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"

namespace relay {

std::string ParseError::text() const {
  return description + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// ---------------------------------------------------------------- writing
namespace {

// Starts an object with its tag: {"t":"<tag>"
void open_tagged(std::string& out, std::string_view tag) {
  // The brace is left open: fields follow, each led by its own comma, and `to_json` adds the
  // closing brace after the visit. For the tag "ping" the text is {"t":"ping" until then.
  out += "{\"t\":";
  json::append_string(out, tag);
}

// Puts a comma first, so it cannot write the first key of an object, and a value has to be
// appended right after it.
void key(std::string& out, std::string_view k) {
  out += ',';
  json::append_string(out, k);
  out += ':';
}

void put_string(std::string& out, std::string_view k, std::string_view v) {
  key(out, k);
  json::append_string(out, v);
}

void put_id(std::string& out, std::string_view k, std::uint64_t v) {
  key(out, k);
  json::append_unsigned(out, v);
}

// Copies `raw` unchecked and unescaped, so it must already be one well-formed JSON value or the
// whole message is broken. A `raw` of [1, 2] under "data" gives ,"data":[1, 2] with its inner
// space kept.
void put_raw(std::string& out, std::string_view k, std::string_view raw) {
  key(out, k);
  out += raw;
}

// Merges several lambdas into one visitor by bringing in all their call operators. As the lambdas
// below each name one exact type, a kind added to the variant without its lambda fails to compile
// instead of being dropped silently.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Spelt out for compilers without deduction for aggregates (clang 16).
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::string ClientMsg::to_json() const {
  std::string out;
  std::visit(
      Overloaded{
          [&](const Hello& m) {
            open_tagged(out, "hello");
            put_string(out, "name", m.name);
          },
          [&](const List&) { open_tagged(out, "list"); },
          [&](const Create& m) {
            open_tagged(out, "create");
            put_string(out, "room", m.room);
            // An absent password is written as null rather than left out; `optional_string_into`
            // reads null as no password, just as when the key is missing.
            key(out, "password");
            if (m.password) json::append_string(out, *m.password);
            else out += "null";
            key(out, "public");
            out += m.is_public ? "true" : "false";
          },
          [&](const Join& m) {
            open_tagged(out, "join");
            put_string(out, "room", m.room);
            key(out, "password");
            if (m.password) json::append_string(out, *m.password);
            else out += "null";
          },
          [&](const Leave&) { open_tagged(out, "leave"); },
          [&](const Msg& m) {
            // Room for the text around `data`, to spare regrowing on large payloads. Without `to`
            // that text takes 19 bytes; with it 25 plus the digits, so ids of up to 7 digits fit
            // in the 32. A longer id still works, since the string grows.
            out.reserve(m.data.size() + 32);
            open_tagged(out, "msg");
            put_raw(out, "data", m.data);
            // Unlike the password, an absent `to` leaves the key out altogether; `on_msg` then
            // sends to the whole room.
            if (m.to) put_id(out, "to", *m.to);
          },
          [&](const Ping&) { open_tagged(out, "ping"); },
      },
      kind);
  out += '}';
  return out;
}

std::string ServerMsg::to_json() const {
  std::string out;
  std::visit(
      Overloaded{
          [&](const Welcome& m) {
            open_tagged(out, "welcome");
            put_id(out, "id", m.id);
          },
          [&](const Rooms& m) {
            open_tagged(out, "rooms");
            key(out, "rooms");
            out += '[';
            for (std::size_t i = 0; i < m.rooms.size(); ++i) {
              // The comma goes before every element but the first, so an empty list comes out as
              // [].
              if (i) out += ',';
              // The first key of each element is written by hand because `key` would put a comma
              // right after the brace.
              out += "{\"name\":";
              json::append_string(out, m.rooms[i].name);
              put_id(out, "peers", m.rooms[i].peers);
              key(out, "locked");
              out += m.rooms[i].locked ? "true" : "false";
              out += '}';
            }
            out += ']';
          },
          [&](const Joined& m) {
            open_tagged(out, "joined");
            put_string(out, "room", m.room);
            put_id(out, "you", m.you);
            put_id(out, "host", m.host);
            key(out, "peers");
            out += '[';
            for (std::size_t i = 0; i < m.peers.size(); ++i) {
              if (i) out += ',';
              out += "{\"id\":";
              json::append_unsigned(out, m.peers[i].id);
              put_string(out, "name", m.peers[i].name);
              out += '}';
            }
            out += ']';
          },
          [&](const PeerJoined& m) {
            open_tagged(out, "peer_joined");
            put_id(out, "id", m.id);
            put_string(out, "name", m.name);
          },
          [&](const PeerLeft& m) {
            open_tagged(out, "peer_left");
            put_id(out, "id", m.id);
          },
          [&](const Host& m) {
            open_tagged(out, "host");
            put_id(out, "id", m.id);
          },
          [&](const Msg& m) {
            // Here the surrounding text takes 27 bytes plus the digits of `from`, so ids of up to
            // 13 digits fit in the 40.
            out.reserve(m.data.size() + 40);
            open_tagged(out, "msg");
            put_id(out, "from", m.from);
            put_raw(out, "data", m.data);
          },
          [&](const Error& m) {
            open_tagged(out, "error");
            put_string(out, "msg", m.msg);
          },
      },
      kind);
  out += '}';
  return out;
}

// ---------------------------------------------------------------- reading
namespace {

using json::Value;
using Fail = std::optional<json::Error>;
using FieldReader = std::function<Fail(const Value&)>;

// One row of the table that `read_fields` works from. An empty `read` means the value is not
// looked at, while presence and repetition still count. The reader writes through a reference, so
// its target must outlive the row.
struct Field {
  std::string_view key;
  bool required;
  FieldReader read;
};

// Serves the unknown-tag error alone; the tags really accepted are those compared in
// `read_client`. The two have to be changed together, or the error lists the wrong names.
constexpr std::array<std::string_view, 7> client_tags = {"hello", "list",  "create", "join",
                                                         "leave", "msg",   "ping"};
constexpr std::array<std::string_view, 8> server_tags = {
    "welcome", "rooms", "joined", "peer_joined", "peer_left", "host", "msg", "error"};

ParseError to_parse_error(json::Error e, std::string_view text) {
  if (!e.has_position()) json::locate(e, text);
  if (!e.has_position()) return ParseError{std::move(e.message), 1, 0};
  return ParseError{std::move(e.message), e.line, e.column};
}

// Reads the known fields of an object in text order: a field given twice and
// a value of the wrong kind fail where they stand; then the first missing
// required field, in table order, fails at the closing brace. Other keys are
// skipped, repeated or not.
Fail read_fields(const Value& object, std::span<const Field> fields) {
  // One flag per table row, so a table may have at most 8 rows; a longer one would write past the
  // array. The longest here, for "joined", has five.
  std::array<bool, 8> seen{};
  for (const json::Member& m : object.as_object()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (m.key != fields[i].key) continue;
      if (seen[i]) return json::duplicate_field(m);
      seen[i] = true;
      if (fields[i].read) {
        if (Fail f = fields[i].read(m.value)) return f;
      }
    }
  }
  // Done after the loop, so a bad value anywhere is reported ahead of a missing key.
  // {"t":"create"} lacks both "room" and "public", and the error names "room", the earlier row.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !seen[i]) return json::missing_field(fields[i].key, object);
  }
  return std::nullopt;
}

// This reader and those below capture `out` by reference: the target must stay where it is until
// `read_fields` is done, and may be moved from only afterwards.
FieldReader string_into(std::string& out) {
  return [&out](const Value& v) -> Fail {
    if (!v.is_string()) return json::invalid_type(v, "a string");
    out = v.as_string();
    return std::nullopt;
  };
}

// Null clears the target, but an empty string is kept as a value; whether "" means no password is
// left to `on_create`.
FieldReader optional_string_into(std::optional<std::string>& out) {
  return [&out](const Value& v) -> Fail {
    if (v.is_null()) {
      out.reset();
      return std::nullopt;
    }
    if (!v.is_string()) return json::invalid_type(v, "a string");
    out = v.as_string();
    return std::nullopt;
  };
}

FieldReader bool_into(bool& out) {
  return [&out](const Value& v) -> Fail {
    if (!v.is_bool()) return json::invalid_type(v, "a boolean");
    out = v.as_bool();
    return std::nullopt;
  };
}

// A peer id ("u64") or a count ("usize"): an integer in the unsigned 64-bit range.
Fail read_unsigned(const Value& v, std::uint64_t& out, std::string_view expected) {
  switch (v.kind()) {
    case json::Kind::unsigned_integer:
      out = v.as_u64();
      return std::nullopt;
    case json::Kind::signed_integer:
      // A signed kind may still hold a number that fits, so its sign decides. For -3 the kind is
      // right and the value is not, hence `invalid_value`; a string such as "7" goes to the
      // default branch as `invalid_type`.
      if (v.as_i64() >= 0) {
        out = static_cast<std::uint64_t>(v.as_i64());
        return std::nullopt;
      }
      return json::invalid_value(v, expected);
    default:
      return json::invalid_type(v, expected);
  }
}

FieldReader id_into(std::uint64_t& out) {
  return [&out](const Value& v) { return read_unsigned(v, out, "u64"); };
}

// Accepts the same range as `id_into`; the difference is the word the error shows as expected.
FieldReader count_into(std::uint64_t& out) {
  return [&out](const Value& v) { return read_unsigned(v, out, "usize"); };
}

FieldReader optional_id_into(std::optional<std::uint64_t>& out) {
  return [&out](const Value& v) -> Fail {
    if (v.is_null()) {
      out.reset();
      return std::nullopt;
    }
    // Read into a local first, so that a refused value leaves `out` as it was.
    std::uint64_t id = 0;
    if (Fail f = read_unsigned(v, id, "u64")) return f;
    out = id;
    return std::nullopt;
  };
}

FieldReader raw_into(std::string& out) {
  return [&out](const Value& v) -> Fail {
    // The value is raw when the parse listed its key in `raw_members`, as `read_msg_members` does
    // for "data"; its text is then taken as it stood. Any other value is written anew in compact
    // form, which loses the sender's spacing.
    if (v.is_raw()) out = v.as_raw().text;
    else out = json::write_compact(v);
    return std::nullopt;
  };
}

// Reads each element of a list as a record of `expected` ("struct RoomInfo").
template <class T>
FieldReader list_into(std::vector<T>& out, std::string_view expected,
                      Fail (*read_one)(const Value&, T&)) {
  return [&out, expected, read_one](const Value& v) -> Fail {
    if (!v.is_array()) return json::invalid_type(v, "a sequence");
    // Elements are appended as they are read, so a fault in the third leaves two in `out`. The
    // callers drop the whole message on a fault, so no half-read list gets out.
    out.clear();
    for (const Value& e : v.as_array()) {
      if (!e.is_object()) return json::invalid_type(e, expected);
      T item;
      if (Fail f = read_one(e, item)) return f;
      out.push_back(std::move(item));
    }
    return std::nullopt;
  };
}

// List elements go through the same `read_fields` as whole messages, with the same rules for
// repeated and missing keys, but carry no "t" row.
Fail read_room_info(const Value& v, RoomInfo& r) {
  const Field fields[] = {{"name", true, string_into(r.name)},
                          {"peers", true, count_into(r.peers)},
                          {"locked", true, bool_into(r.locked)}};
  return read_fields(v, fields);
}

Fail read_peer_info(const Value& v, PeerInfo& p) {
  const Field fields[] = {{"id", true, id_into(p.id)}, {"name", true, string_into(p.name)}};
  return read_fields(v, fields);
}

// First pass: one object whose key `t` holds a string; everything else only
// checked to be well-formed. Returns the tag.
std::expected<std::string, json::Error> read_head(std::string_view text) {
  json::ParseOptions options;
  // Keeps the tag alone, so no tree is built for a large `data` just to learn the kind. Malformed
  // text already fails in this pass, before the tag is compared with anything.
  options.only_members = std::vector<std::string>{"t"};
  auto head = json::parse(text, options);
  if (!head) return std::unexpected(head.error());
  if (!head->is_object()) return std::unexpected(json::invalid_type(*head, "struct Head"));
  std::string tag;
  const Field fields[] = {{"t", true, string_into(tag)}};
  if (Fail f = read_fields(*head, fields)) return std::unexpected(*f);
  return tag;
}

// Second pass of a `msg`: the listed keys only, `data` kept as its exact text.
std::expected<Value, json::Error> read_msg_members(std::string_view text,
                                                   std::vector<std::string> members) {
  // The parsed object holds the listed members and not "t", which `read_head` has already checked.
  // The tables used with it must therefore have no "t" row: a required one would be reported as
  // missing.
  json::ParseOptions options;
  options.raw_members = {"data"};
  options.only_members = std::move(members);
  auto v = json::parse(text, options);
  if (!v) return std::unexpected(v.error());
  return std::move(*v);
}

template <std::size_t N>
json::Error unknown_tag(const Value& full, std::string_view tag,
                        const std::array<std::string_view, N>& names) {
  // Like the other faults found once the whole object is read: at its end.
  return json::unknown_variant(tag, names, json::offset_after(full));
}

std::expected<ClientMsg, json::Error> read_client(std::string_view text) {
  auto tag = read_head(text);
  if (!tag) return std::unexpected(tag.error());

  // Comes before the full parse below, which would turn `data` into values and lose its exact
  // text.
  if (*tag == "msg") {
    auto v = read_msg_members(text, {"data", "to"});
    if (!v) return std::unexpected(v.error());
    ClientMsg::Msg m;
    const Field fields[] = {{"data", true, raw_into(m.data)},
                            {"to", false, optional_id_into(m.to)}};
    if (Fail f = read_fields(*v, fields)) return std::unexpected(*f);
    return ClientMsg{std::move(m)};
  }

  auto full = json::parse(text);
  if (!full) return std::unexpected(full.error());
  const Value& v = *full;
  // Fits kinds without fields only. `m` is a copy, so readers bound to the caller's message would
  // fill that one while this empty copy is returned; that is why the kinds with fields repeat
  // these steps themselves.
  auto result = [&](auto m, std::span<const Field> fields) -> std::expected<ClientMsg, json::Error> {
    if (Fail f = read_fields(v, fields)) return std::unexpected(*f);
    return ClientMsg{std::move(m)};
  };
  // The tag's value was read in the first pass, so its row has no reader.
  const Field tag_only[] = {{"t", true, {}}};
  if (*tag == "hello") {
    ClientMsg::Hello m;
    const Field fields[] = {{"t", true, {}}, {"name", true, string_into(m.name)}};
    if (Fail f = read_fields(v, fields)) return std::unexpected(*f);
    return ClientMsg{std::move(m)};
  }
  if (*tag == "create") {
    ClientMsg::Create m;
    // The rows point into `m`, so `m` is declared before them and moved out only once
    // `read_fields` has succeeded. "password" is the one key that may be missing.
    const Field fields[] = {{"t", true, {}},
                            {"room", true, string_into(m.room)},
                            {"password", false, optional_string_into(m.password)},
                            {"public", true, bool_into(m.is_public)}};
    if (Fail f = read_fields(v, fields)) return std::unexpected(*f);
    return ClientMsg{std::move(m)};
  }
  if (*tag == "join") {
    ClientMsg::Join m;
    const Field fields[] = {{"t", true, {}},
                            {"room", true, string_into(m.room)},
                            {"password", false, optional_string_into(m.password)}};
    if (Fail f = read_fields(v, fields)) return std::unexpected(*f);
    return ClientMsg{std::move(m)};
  }
  if (*tag == "list") return result(ClientMsg::List{}, tag_only);
  if (*tag == "leave") return result(ClientMsg::Leave{}, tag_only);
  if (*tag == "ping") return result(ClientMsg::Ping{}, tag_only);
  return std::unexpected(unknown_tag(v, *tag, client_tags));
}

// Mirrors `read_client`: the tag first, then `msg` with its `data` kept raw, then a full parse for
// the other kinds.
std::expected<ServerMsg, json::Error> read_server(std::string_view text) {
  auto tag = read_head(text);
  if (!tag) return std::unexpected(tag.error());

  if (*tag == "msg") {
    auto v = read_msg_members(text, {"from", "data"});
    if (!v) return std::unexpected(v.error());
    ServerMsg::Msg m;
    const Field fields[] = {{"from", true, id_into(m.from)}, {"data", true, raw_into(m.data)}};
    if (Fail f = read_fields(*v, fields)) return std::unexpected(*f);
    return ServerMsg{std::move(m)};
  }

  auto full = json::parse(text);
  if (!full) return std::unexpected(full.error());
  const Value& v = *full;
  if (*tag == "welcome") {
    ServerMsg::Welcome m;
    const Field fields[] = {{"t", true, {}}, {"id", true, id_into(m.id)}};
    if (Fail f = read_fields(v, fields)) return std::unexpected(*f);
    return ServerMsg{m};
  }
  if (*tag == "rooms") {
    ServerMsg::Rooms m;
    // `list_into` keeps the expected name as a view without copying it, so it has to be text that
    // lasts, such as a literal.
    const Field fields[] = {{"t", true, {}},
                            {"rooms", true, list_into<RoomInfo>(m.rooms, "struct RoomInfo", &read_room_info)}};
    if (Fail f = read_fields(v, fields)) return std::unexpected(*f);
    return ServerMsg{std::move(m)};
  }
  if (*tag == "joined") {
    ServerMsg::Joined m;
    const Field fields[] = {{"t", true, {}},
                            {"room", true, string_into(m.room)},
                            {"you", true, id_into(m.you)},
                            {"host", true, id_into(m.host)},
                            {"peers", true, list_into<PeerInfo>(m.peers, "struct PeerInfo", &read_peer_info)}};
    if (Fail f = read_fields(v, fields)) return std::unexpected(*f);
    return ServerMsg{std::move(m)};
  }
  if (*tag == "peer_joined") {
    ServerMsg::PeerJoined m;
    const Field fields[] = {{"t", true, {}}, {"id", true, id_into(m.id)}, {"name", true, string_into(m.name)}};
    if (Fail f = read_fields(v, fields)) return std::unexpected(*f);
    return ServerMsg{std::move(m)};
  }
  // Both kinds carry a single id, so they share one table and differ in the type returned.
  if (*tag == "peer_left" || *tag == "host") {
    std::uint64_t id = 0;
    const Field fields[] = {{"t", true, {}}, {"id", true, id_into(id)}};
    if (Fail f = read_fields(v, fields)) return std::unexpected(*f);
    if (*tag == "host") return ServerMsg{ServerMsg::Host{id}};
    return ServerMsg{ServerMsg::PeerLeft{id}};
  }
  if (*tag == "error") {
    ServerMsg::Error m;
    const Field fields[] = {{"t", true, {}}, {"msg", true, string_into(m.msg)}};
    if (Fail f = read_fields(v, fields)) return std::unexpected(*f);
    return ServerMsg{std::move(m)};
  }
  return std::unexpected(unknown_tag(v, *tag, server_tags));
}

}  // namespace

// The reading works with `json::Error` throughout; the line and column are settled here, where the
// whole text is still at hand.
std::expected<ClientMsg, ParseError> ClientMsg::parse(std::string_view text) {
  auto r = read_client(text);
  if (!r) return std::unexpected(to_parse_error(std::move(r.error()), text));
  return std::move(*r);
}

std::expected<ServerMsg, ParseError> ServerMsg::parse(std::string_view text) {
  auto r = read_server(text);
  if (!r) return std::unexpected(to_parse_error(std::move(r.error()), text));
  return std::move(*r);
}

}  // namespace relay
