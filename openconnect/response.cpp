/*
 * Builds the server's replies and turns them into JSON text. The builder functions only fill in a
 * code, a text and perhaps a player, and to_json then appends the keys to one string in the order
 * Code, Message, Player.
 */
#include "openconnect/messages.hpp"

#include <string>

#include "json/write.hpp"

namespace openconnect {

std::string Response::to_json() const {
    std::string out = "{\"Code\":";
    json::append_integer(out, code);
    out += ",\"Message\":";
    json::append_string(out, message);
    // Without a player the key is left out altogether, not written as null.
    if (player) {
        out += ",\"Player\":{\"Handed\":\"";
        out += player->left_handed ? "LH" : "RH";
        out += "\",\"Club\":\"";
        // Placed between quotes with no escaping, unlike the message, so the club's text must hold
        // no quote, backslash or control character.
        out += player->club.text();
        out += "\",\"DistanceToTarget\":";
        json::append_double(out, player->distance_to_target);
        out += '}';
    }
    out += '}';
    return out;
}

Response player_response(const Player& player) { return {201, "GSPro Player Information", player}; }
Response shot_response() { return {200, "Shot received successfully", std::nullopt}; }
Response heartbeat_response() { return {200, "Heartbeat received", std::nullopt}; }
Response status_response() { return {200, "Status received", std::nullopt}; }

Response invalid_json_response(std::string_view framing_error) {
    return {501, "Invalid JSON: " + std::string(framing_error), std::nullopt};
}

Response invalid_shot_response(std::string_view parse_error) {
    return {501, "Invalid shot data: " + std::string(parse_error), std::nullopt};
}

Response too_many_clients_response(std::size_t max_clients) {
    return {501, "Too many connections: at most " + std::to_string(max_clients) + " launch monitors at once",
            std::nullopt};
}

}  // namespace openconnect
