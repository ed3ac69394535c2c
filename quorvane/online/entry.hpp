// The online round's ends: the host's start of the round it has just built
// (the start record sent to the room), a guest's round built from the
// host's record and caught up with the round's log, and what leaving the
// round does to the room.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "quorvane/course/course.hpp"
#include "quorvane/online/session.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::online {

inline constexpr const char* left_online_round_text = "Vous avez quitté la partie en ligne";

// The start record of the host's round: the course by name, OpenStreetMap
// reference and fingerprint, the round's holes and game set-up, the owners
// and the settings the round plays with.
StartMsg host_start_record(const Course& course, const RoundRes& round, std::vector<PeerId> owners,
                           const Settings& settings);

inline constexpr const char* start_too_long_text =
    "Partie en ligne non lancée : son départ fait {} Kio, le relais en transmet {} au plus. La partie se joue ici seule.";

// Sends the start record of the round to the whole room and makes it this
// peer's online game (active, waiting for the relay's echo to be confirmed).
// A record longer than a relay line is not sent (the relay would cut this
// game): the text says so, also the status, and the round stays local.
std::expected<void, std::string> host_online_round(Net& net, const Course& course, const RoundRes& round,
                                                   std::vector<PeerId> owners, const Settings& settings);

// A guest's round: the host's holes and game set-up, with the moves already
// logged replayed into it; the online game is then played here (active).
std::expected<RoundRes, std::string> join_online_round(Net& net);

// Leaving an online round played here: a finished round only drops the
// online game (the room stays); an unfinished one leaves the room too, with
// the toast "Vous avez quitté la partie en ligne".
void leave_online_round(Net& net, bool round_over, Toasts& toasts);

}  // namespace quorvane::online
