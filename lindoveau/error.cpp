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

}  // namespace lindoveau
