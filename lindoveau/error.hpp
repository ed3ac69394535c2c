// Errors of the course generator: a French message and, optionally, the
// error that caused it. The short form is the message alone; the full form
// adds, for each cause from the outermost inwards, ": " and its message.
#pragma once

#include <expected>
#include <memory>
#include <string>

namespace lindoveau {

struct Error {
  std::string message;
  std::shared_ptr<const Error> cause;  // none: the error stands alone
  // What the player reads of this error ("Pas de connexion Internet : le
  // serveur … est injoignable", "Le service … ne répond pas (erreur 503) :
  // réessayez plus tard") when the chain, with its addresses and the
  // libraries' own words, is for the log. Empty: the chain is the text.
  std::string player;

  Error() = default;
  explicit Error(std::string msg) : message(std::move(msg)) {}
  Error(std::string msg, Error because)
      : message(std::move(msg)), cause(std::make_shared<const Error>(std::move(because))) {}

  const std::string& short_text() const { return message; }
  std::string full_text() const;
  // The first player text of the chain (outermost first), else the full form.
  std::string player_text() const;
  bool has_player_text() const;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error(std::move(message)));
}
inline std::unexpected<Error> fail(std::string message, Error cause) {
  return std::unexpected(Error(std::move(message), std::move(cause)));
}

}  // namespace lindoveau
