/*
 * Holds the menu's online page: small rules and click actions on Net, and the ImGui drawing that
 * calls them. online_panel shows one of three screens, chosen by net.connected and then net.room:
 * the connection form, the list of rooms, or the room itself. In the room, the host's part can end
 * in a StartRequest once launch_online has stored the players and owners in Net, while a guest's
 * part can ask to join or to generate the course. The page keeps no state of its own: typed text,
 * status and lobby live in Net, the relay address in Settings and generation in GenState.
 */
#include "quorvane/online/page.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/format.hpp"
#include "common/unicode_space.hpp"
#include "quorvane/menu/theme.hpp"
#include "quorvane/menu/widgets.hpp"
#include "quorvane/online/authority.hpp"
#include "quorvane/online/rows.hpp"
#include "quorvane/online/text.hpp"
#include "quorvane/settings/units.hpp"

namespace quorvane::online {

namespace {

constexpr float relay_field_width = 360.0f;
constexpr float short_field_width = 220.0f;
constexpr float page_chat_height = 140.0f;
constexpr float launch_text_size = 18.0f;

const ImVec4 relay_blue{150 / 255.0f, 210 / 255.0f, 1.0f, 1.0f};
const ImVec4 outdated_orange{1.0f, 160 / 255.0f, 120 / 255.0f, 1.0f};
const ImVec4 amber{1.0f, 200 / 255.0f, 120 / 255.0f, 1.0f};

// The end pointer is passed because a string_view need not end in a null character.
// TextUnformatted also prints a "%" in a name as it is.
void text(std::string_view s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

// Bold headings in the menu theme's bold face.
void bold(std::string_view s) { menu::theme::label(menu::theme::bold_text_sized(s, ImGui::GetFontSize())); }

void coloured(const ImVec4& colour, std::string_view s) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  text(s);
  ImGui::PopStyleColor();
}

bool button(const char* label, bool enabled) {
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::Button(label);
  ImGui::EndDisabled();
  return clicked && enabled;
}

// Chat lines go through "%s" because they are typed by people: a "%" in one must not be read as a
// format. The scroll call after the last line keeps the newest one in view.
void chat_list(const online::Net& net, const char* id, std::size_t lines, float max_height) {
  ImGui::BeginChild(id, ImVec2(0.0f, max_height), false);
  for (const std::string& line : last_lines(net.chat, lines)) ImGui::TextWrapped("%s", line.c_str());
  ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
}

}  // namespace

// ---- logic --------------------------------------------------------------------

std::string_view format_display_name(Format format) { return ballflight::format_title(format); }

// A format not listed here gets no teams column, so a new team format has to be added to the
// cases.
bool shows_teams_column(Format format) {
  switch (format) {
    case Format::MatchPlay:
    case Format::Scramble:
    case Format::BestBall:
    case Format::AlternateShot:
    case Format::Shamble:
      return true;
    default:
      return false;
  }
}

// The room test is needed as well as the ids: outside a room, host_id and my_id may be equal
// without meaning anything.
bool is_room_host(const online::Net& net) { return net.room.has_value() && net.host_id == net.my_id; }

std::string member_label(const online::Net& net, const online::PeerInfo& peer) {
  const bool host = peer.id == net.host_id;
  const bool me = peer.id == net.my_id;
  std::string out = peer.name;
  if (host && me) out += " (hôte, vous)";
  else if (host) out += " (hôte)";
  else if (me) out += " (vous)";
  return out;
}

std::string connected_line(const online::Net& net) {
  return common::format("Connecté au relais · vous : {}", online::peer_name(net, net.my_id));
}

bool can_join_listed(const online::RoomInfo& room) { return room.peers < online_max_players; }

// The emptiness test comes after the cleaning, so input that clean_name reduces to nothing counts
// as no name at all.
std::optional<std::string> typed_room_name(std::string_view input) {
  std::string name = online::clean_name(input, online::max_room_name_chars);
  if (name.empty()) return std::nullopt;
  return name;
}

// Returns a view into `lines`, valid until that vector changes. With 10 lines and n = 4 it skips
// 6; with 3 lines the test gives 0, where the unsigned subtraction would wrap round.
std::span<const std::string> last_lines(const std::vector<std::string>& lines, std::size_t n) {
  const std::size_t skip = lines.size() > n ? lines.size() - n : 0;
  return std::span<const std::string>(lines).subspan(skip);
}

// The link exists from the attempt on, before net.connected is set, so a second attempt cannot
// start while the first is under way.
bool can_connect(const online::Net& net) { return !net.link.has_value(); }

bool can_host_relay(const online::Net& net) { return !net.local_relay.has_value() && !net.link.has_value(); }

// On success the result holds the address to share, on failure the reason; either one replaces the
// status line.
void host_relay_clicked(online::Net& net) {
  auto r = online::host_local_relay(net);
  net.status = r ? common::format("relais lancé ; adresse à partager : {}", *r)
                 : common::format("impossible de lancer le relais : {}", r.error());
}

void disconnect_clicked(online::Net& net) {
  online::disconnect(net);
  // Set after the disconnect, so this text is the one that stays, whatever the call left in the
  // status.
  net.status = "déconnecté";
}

void leave_room_clicked(online::Net& net) {
  online::leave_room(net);
}

// Blank input stays in the field and nothing is sent. The result tells chat_input_row whether to
// give the field the keyboard again.
bool send_chat_if_any(online::Net& net) {
  if (online::is_blank(net.chat_input)) return false;
  online::send_chat(net);
  return true;
}

bool update_lobby(online::Net& net, std::string_view course, std::string_view format) {
  // draw_host_part calls this on each frame with a course selected, so the comparison is what
  // keeps the room from getting a Lobby message per frame. The pair is stored before sending, so
  // the next frame finds it equal.
  if (net.lobby && net.lobby->first == course && net.lobby->second == format) return false;
  net.lobby = std::pair{std::string(course), std::string(format)};
  online::send_game(net, online::NetMsg{online::msg::Lobby{std::string(course), std::string(format)}});
  return true;
}

bool can_launch(const online::Net& net, bool course_selected, std::size_t participants, bool any_outdated) {
  // Any known game blocks a launch, even one that is not active on this PC.
  return course_selected && !net.game && participants > 0 && !any_outdated;
}

// The vectors run in parallel: owners[i] is the peer who plays participants[i]. Both are consumed
// here.
StartRequest launch_online(online::Net& net, Settings& settings, const SelectedCourse& course,
                           std::vector<PlayerSetup> participants, std::vector<online::PeerId> owners) {
  // Saved before the players are replaced, and only if nothing is saved yet: a second launch would
  // otherwise overwrite the user's own settings with those of the previous online game.
  if (!net.saved_settings) net.saved_settings = settings;
  settings.game.players = std::move(participants);
  // Copies settings.game after the new players are in place, so the stored launch data includes
  // them.
  net.host_launch = std::pair{settings.game, std::move(owners)};
  return StartRequest{course.folder, course.attribute};
}

std::string guest_waiting_line(const online::Net& net) {
  if (net.lobby) return common::format("L'hôte prépare : {} · {}", net.lobby->first, net.lobby->second);
  return "En attente de l'hôte…";
}

// True when a game is known in the room but this PC is not taking part in it.
bool game_in_progress_elsewhere(const online::Net& net) { return net.game && !net.game->active; }

// Does nothing without a game or without an OSM reference in its start. Only a failure to start
// writes to the status.
void generate_missing_clicked(online::Net& net, generate::GenState& gen, const generate::Backend& backend) {
  if (!net.game || !net.game->start.osm_ref) return;
  const online::StartMsg& start = net.game->start;
  auto r = generate::start_from_osm_ref(gen, backend, *start.osm_ref, start.osm_course);
  if (!r) net.status = r.error();
}

void take_generation_result(online::Net& net, generate::GenState& gen) {
  if (!gen.online_result) return;
  net.status = std::move(*gen.online_result);
  // Moving the text out leaves the optional engaged, so without the reset the next frame would
  // overwrite the status with an emptied string.
  gen.online_result.reset();
}

// ---- drawing helpers ----------------------------------------------------------

void chat_input_row(online::Net& net, const char* field_id) {
  // The labels below are the same wherever this row is used. The pushed id keeps the field and
  // button of the menu page apart from those of the round's overlay.
  ImGui::PushID(field_id);
  ImGui::SetNextItemWidth(short_field_width);
  if (ImGui::InputTextWithHint("##chat", "message…", &net.chat_input, ImGuiInputTextFlags_EnterReturnsTrue)) {
    // Sent with Enter: the field keeps the keyboard for the next line.
    if (send_chat_if_any(net)) ImGui::SetKeyboardFocusHere(-1);
  }
  ImGui::SameLine();
  if (ImGui::Button("Envoyer")) send_chat_if_any(net);
  ImGui::PopID();
}

void spinner() {
  const float r = ImGui::GetTextLineHeight() * 0.4f;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 c(p.x + r + 1.0f, p.y + ImGui::GetTextLineHeight() * 0.5f);
  // The start angle advances 6 radians a second, so a turn takes 2π / 6, about 1.05 s. The arc
  // covers 4.5 of the 6.28 radians and leaves a visible gap.
  const float t = static_cast<float>(ImGui::GetTime()) * 6.0f;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PathArcTo(c, r, t, t + 4.5f, 16);
  list->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, 2.0f);
  // Shapes on the draw list take no room in the layout. The Dummy reserves the circle's width plus
  // a point on each side, so that text after SameLine does not cover it.
  ImGui::Dummy(ImVec2(2.0f * r + 2.0f, ImGui::GetTextLineHeight()));
}

// ---- the page -----------------------------------------------------------------

namespace {

void draw_not_connected(online::Net& net, Settings& settings) {
  text("Relais :");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(relay_field_width);
  ImGui::InputText("##relay", &settings.relay);
  ImGui::SameLine();
  if (button("Se connecter", can_connect(net))) online::connect(net, settings.relay);
  if (button("Héberger un relais sur ce PC", can_host_relay(net))) host_relay_clicked(net);
  // This screen is drawn only while not connected, so a link that exists here is an attempt still
  // in progress.
  if (net.link) {
    spinner();
    ImGui::SameLine();
    text("connexion…");
  }
  if (net.status) text(*net.status);
}

void draw_lobby(online::Net& net) {
  text(connected_line(net));
  ImGui::SameLine();
  if (ImGui::Button("Se déconnecter")) disconnect_clicked(net);
  ImGui::Separator();
  bold("Salons publics");
  ImGui::SameLine();
  if (ImGui::Button("Actualiser")) online::send(net, relay::ClientMsg{relay::ClientMsg::List{}});
  text("Mot de passe :");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(short_field_width);
  ImGui::InputText("##password", &net.password, ImGuiInputTextFlags_Password);
  if (net.rooms.empty()) text("Aucun salon public pour l'instant.");
  // The choice is copied here and acted on at the end of the function, because joining gets net as
  // mutable and the loop below holds a reference into net.rooms.
  std::optional<std::string> join;
  if (ImGui::BeginTable("rooms", 4)) {
    for (std::size_t i = 0; i < net.rooms.size(); ++i) {
      const online::RoomInfo& room = net.rooms[i];
      // Each row has a button with the same label, so the row number is what tells them apart for
      // ImGui.
      ImGui::PushID(static_cast<int>(i));
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      text(room.name);
      ImGui::TableNextColumn();
      text(common::format("{}/8", room.peers));
      ImGui::TableNextColumn();
      text(room.locked ? "mot de passe" : "ouvert");
      ImGui::TableNextColumn();
      if (button("Rejoindre", can_join_listed(room))) join = room.name;
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  // Read once, ahead of the two name fields, which both edit net.room_input. Text typed in this
  // frame therefore enables the buttons from the next one.
  const std::optional<std::string> typed = typed_room_name(net.room_input);
  text("Salon privé :");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(short_field_width);
  ImGui::InputTextWithHint("##room_join", "nom exact", &net.room_input);
  ImGui::SameLine();
  if (button("Rejoindre##typed", typed.has_value())) join = typed;
  if (!typed && !net.room_input.empty()) menu::hint("Ce nom de salon ne contient aucun caractère visible.");
  ImGui::Separator();
  bold("Créer un salon");
  ImGui::SetNextItemWidth(short_field_width);
  ImGui::InputTextWithHint("##room_create", "nom du salon", &net.room_input);
  ImGui::SameLine();
  ImGui::Checkbox("visible dans la liste", &net.public_room);
  ImGui::SameLine();
  const bool create = button("Créer", typed.has_value());
  menu::hint("Le mot de passe saisi plus haut protège le salon créé.");
  if (net.status) text(*net.status);
  // One action per frame at most, with joining ahead of creating.
  if (join) online::join_room(net, *join);
  else if (create) online::create_room(net);
}

void draw_participants(online::Net& net, const Settings& settings, std::span<const PlayerSetup> participants,
                       std::span<const online::PeerId> owners) {
  const bool teams_on = shows_teams_column(settings.game.format);
  const bool host = is_room_host(net);
  bold("Participants");
  // ImGui wants EndTable only after a BeginTable that returned true, hence the early return.
  if (!ImGui::BeginTable("peers", 2)) return;
  for (const online::PeerInfo& peer : net.peers) {
    ImGui::PushID(static_cast<int>(peer.id));
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    text(member_label(net, peer));
    ImGui::TableNextColumn();
    std::uint64_t index = 0;  // among this member's players
    // Stops at the shorter list. With owners {1, 2, 1}, peer 1 gets the players at positions 0 and
    // 2 as its own numbers 0 and 1.
    for (std::size_t i = 0; i < participants.size() && i < owners.size(); ++i) {
      if (owners[i] != peer.id) continue;
      lobby_player_row(participants[i], host, teams_on, peer, index, net.teams);
      ++index;
    }
    // No player in the list belongs to this member, so the member only watches.
    if (index == 0) ImGui::TextDisabled("(spectateur)");
    ImGui::PopID();
  }
  ImGui::EndTable();
}

std::optional<StartRequest> draw_host_part(online::Net& net, Settings& settings,
                                           const std::optional<SelectedCourse>& course,
                                           std::vector<PlayerSetup>& participants, std::vector<online::PeerId>& owners) {
  std::optional<StartRequest> request;
  const std::string format(format_display_name(settings.game.format));
  if (!course) {
    text("Choisissez un parcours : bouton « Parcours et règles de la partie ».");
  } else {
    text(common::format("Parcours : {} · {} · {}", course->name, format, holes_label(settings.holes)));
    update_lobby(net, course->name, format);
  }
  const std::vector<std::string> outdated = collect_listed_names(net.peers, net);
  if (!outdated.empty()) {
    std::string names;
    for (std::size_t i = 0; i < outdated.size(); ++i) names += (i ? ", " : "") + outdated[i];
    coloured(outdated_orange, common::format("Autre version de Quorvane : {} (mise à jour nécessaire)", names));
  }
  // Brings the label to 18 points whatever the current font: over 15-point text the scale is 1.2.
  // It applies to the whole window, so it is put back to 1 straight after the button.
  ImGui::SetWindowFontScale(launch_text_size / ImGui::GetFontSize());
  const bool launch =
      button("  Lancer la partie en ligne  ", can_launch(net, course.has_value(), participants.size(), !outdated.empty()));
  ImGui::SetWindowFontScale(1.0f);
  // can_launch already asks for a course; the second test guards the dereference. Both vectors are
  // moved from here, so the caller must not read them after a launch.
  if (launch && course) request = launch_online(net, settings, *course, std::move(participants), std::move(owners));
  menu::hint("Parcours, format, règles et conditions : bouton « Parcours et règles de la partie » (ce sont ceux de la partie).");
  return request;
}

void draw_guest_part(online::Net& net, generate::GenState& gen, const generate::Backend& backend) {
  text(guest_waiting_line(net));
  if (game_in_progress_elsewhere(net)) {
    const online::StartMsg& start = net.game->start;
    coloured(amber, common::format("Partie en cours sur « {} ».", start.course));
    // Only raises the flag; no game is joined in this function.
    if (ImGui::Button("Rejoindre la partie")) net.start_pending = true;
    if (start.osm_ref) {
      ImGui::SameLine();
      // Disabled while gen.status holds a value, so a second generation is not started from here
      // during the first.
      if (button("Générer le parcours manquant", !gen.status.has_value())) generate_missing_clicked(net, gen, backend);
    }
  }
  if (gen.status) {
    spinner();
    ImGui::SameLine();
    text(*gen.status);
  }
}

// Needs net.room to be set, which online_panel checks before the call.
std::optional<StartRequest> draw_room(online::Net& net, Settings& settings, const std::optional<SelectedCourse>& course,
                                      generate::GenState& gen, const generate::Backend& backend) {
  std::optional<StartRequest> request;
  bold(common::format("Salon « {} »", *net.room));
  ImGui::SameLine();
  if (ImGui::Button("Quitter le salon")) {
    leave_room_clicked(net);
    // The rest of the page reads the room's state, which leaving may just have changed, so nothing
    // more is drawn in this frame.
    return std::nullopt;
  }
  // Rebuilt for each frame from the current peers and settings. The table and the player-count
  // hint use the lists before draw_host_part may move them away.
  auto [participants, owners] = online::start_players(net, settings.game.players);
  draw_participants(net, settings, participants, owners);
  if (participants.size() == online_max_players) menu::hint("8 joueurs au maximum : les suivants regardent.");
  ImGui::Separator();
  if (is_room_host(net)) request = draw_host_part(net, settings, course, participants, owners);
  else draw_guest_part(net, gen, backend);
  if (net.status) menu::hint(*net.status);
  ImGui::Separator();
  bold("Chat");
  chat_list(net, "chat_menu", page_chat_lines, page_chat_height);
  chat_input_row(net, "chat_menu_input");
  return request;
}

}  // namespace

std::optional<StartRequest> online_panel(online::Net& net, Settings& settings,
                                         const std::optional<SelectedCourse>& course, generate::GenState& gen,
                                         const generate::Backend& backend) {
  // Done before a screen is chosen, so a finished generation shows its result in this same frame
  // on whichever screen is up.
  take_generation_result(net, gen);
  menu::section_title("Parties en ligne");
  ImGui::TextWrapped(
      "Jusqu'à 8 joueurs, chacun avec son launch monitor. Les conditions et règles de l'hôte s'appliquent à tous.");
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  if (net.local_relay) {
    const std::uint16_t port = net.local_relay->port();
    const std::optional<std::string> ip = online::local_ip();
    // Without a local address the line shows "?" in its place, but still gives the port.
    coloured(relay_blue, common::format("Relais hébergé sur ce PC (port {}) : vos amis se connectent à {}:{}", port,
                                        ip ? *ip : std::string("?"), port));
    menu::hint("Réseau local : rien à faire. Par Internet : redirigez le port TCP 7921 de votre box vers ce PC.");
    coloured(outdated_orange, hosted_relay_clear_text);
  }
  // The order matters: the connection is tested first, then the room, so draw_room runs only with
  // both.
  if (!net.connected) {
    draw_not_connected(net, settings);
    return std::nullopt;
  }
  if (!net.room) {
    draw_lobby(net);
    return std::nullopt;
  }
  return draw_room(net, settings, course, gen, backend);
}

}  // namespace quorvane::online
