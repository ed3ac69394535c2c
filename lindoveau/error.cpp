/*
 * Walks an error's causes, outermost first, to join the messages or find the text meant for the
 * player.
 */
#include "lindoveau/error.hpp"

namespace lindoveau {

std::string Error::full_text() const {
  std::string out = message;
  for (const Error* e = cause.get(); e != nullptr; e = e->cause.get()) {
    out += ": ";
    out += e->message;
  }
  return out;
}

std::string Error::player_text() const {
  for (const Error* e = this; e != nullptr; e = e->cause.get()) {
    if (!e->player.empty()) return e->player;
  }
  // With no player text in the chain, the joined messages stand in.
  return full_text();
}

bool Error::has_player_text() const {
  for (const Error* e = this; e != nullptr; e = e->cause.get()) {
    if (!e->player.empty()) return true;
  }
  return false;
}

}  // namespace lindoveau
