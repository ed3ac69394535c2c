// The menu's online page: hosting a relay, connecting, the public rooms,
// joining and creating rooms, the room's participants with their teams, the
// host's launch, the guest's waiting and late join, and the room chat.
// The page keeps no state: it draws the session `Net` and `Settings` and
// calls the session's operations. The decisions it makes are the free
// functions below; `online_panel` only lays them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/generate/generate.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/settings/settings.hpp"
#include "quorvane/settings/units.hpp"

namespace quorvane::online {

inline constexpr std::size_t online_max_players = 8;
inline constexpr std::size_t page_chat_lines = 60;
inline constexpr std::size_t overlay_chat_lines = 30;
// The relay hosted on this PC speaks raw TCP: whoever is on the path reads
// the room (names, chat, shots).
inline constexpr const char* hosted_relay_clear_text =
    "Connexion non chiffrée : sur Internet, le salon (noms, chat, coups) circule en clair.";

// The course chosen in the library, as the menu hands it to the page.
struct SelectedCourse {
  std::string name;
  std::filesystem::path folder;
  std::uint8_t attribute = 0;  // passed through unchanged
  friend bool operator==(const SelectedCourse&, const SelectedCourse&) = default;
};

// The menu's ordinary start request for a course, returned on launch.
struct StartRequest {
  std::filesystem::path folder;
  std::uint8_t attribute = 0;
  friend bool operator==(const StartRequest&, const StartRequest&) = default;
};

// "Stroke play" … "Alternate shot (foursome)" … "Shamble".
std::string_view format_display_name(Format format);
// Match play and the team formats show the teams column.
bool shows_teams_column(Format format);

// This PC is the room's host.
bool is_room_host(const online::Net& net);
// The member's name with " (hôte, vous)", " (hôte)" or " (vous)".
std::string member_label(const online::Net& net, const online::PeerInfo& peer);
// "Connecté au relais · vous : {}".
std::string connected_line(const online::Net& net);
// A room of the list can be joined while it has fewer than 8 members.
bool can_join_listed(const online::RoomInfo& room);
// The typed room name trimmed of white space; none when blank.
std::optional<std::string> typed_room_name(std::string_view input);
// The last `n` lines.
std::span<const std::string> last_lines(const std::vector<std::string>& lines, std::size_t n);

// "Se connecter" and "Héberger un relais sur ce PC".
bool can_connect(const online::Net& net);
bool can_host_relay(const online::Net& net);
// Starts the hosted relay and sets the status line.
void host_relay_clicked(online::Net& net);
// "Se déconnecter".
void disconnect_clicked(online::Net& net);
// "Quitter le salon": leave, forget the room, ask for the list again.
void leave_room_clicked(online::Net& net);

// Sends the chat input when it is not blank; true when sent.
bool send_chat_if_any(online::Net& net);

// The host's lobby line: stores and sends {course, format} when it differs
// from the one last sent. True when sent.
bool update_lobby(online::Net& net, std::string_view course, std::string_view format);

// The launch button is enabled.
bool can_launch(const online::Net& net, bool course_selected, std::size_t participants, bool any_outdated);
// The launch: keeps the player's own settings (once), puts the participants
// in the game set-up, sets the host's pending launch and gives the start
// request for the course.
StartRequest launch_online(online::Net& net, Settings& settings, const SelectedCourse& course,
                           std::vector<PlayerSetup> participants, std::vector<online::PeerId> owners);

// Guest: "L'hôte prépare : {} · {}" or "En attente de l'hôte…".
std::string guest_waiting_line(const online::Net& net);
// Guest: a started online round that this PC does not play.
bool game_in_progress_elsewhere(const online::Net& net);

// Guest: "Générer le parcours manquant" asks for the host's course with the
// generator of `backend`; a refusal becomes the status line.
void generate_missing_clicked(online::Net& net, generate::GenState& gen, const generate::Backend& backend);
// A build asked for on this page has ended: its result line ("Erreur : …"
// or "« … » est prêt …") becomes the status line, in the frame it arrives.
void take_generation_result(online::Net& net, generate::GenState& gen);

// The page, drawn into the current interface window. Gives the start request
// in the frame in which the host launches. `backend` is the generator the
// missing course is built with.
std::optional<StartRequest> online_panel(online::Net& net, Settings& settings,
                                         const std::optional<SelectedCourse>& course, generate::GenState& gen,
                                         const generate::Backend& backend);

// ---- small drawing helpers shared with the in-round overlay ----

// One row: the chat field bound to `chat_input` (width 220, hint
// "message…") and "Envoyer"; sends when the trimmed input is not empty.
void chat_input_row(online::Net& net, const char* field_id);
// A small turning wheel drawn on the current line.
void spinner();

}  // namespace quorvane::online
