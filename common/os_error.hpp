#pragma once
// French descriptions of operating-system errors, for messages the user sees.

#include <string>
#include <system_error>

namespace common {

// "permission refusée", "fichier ou dossier introuvable", ... ; an error
// without a French text gives "erreur système N".
std::string os_error_text(int errnum);
std::string os_error_text(const std::error_code& ec);

}  // namespace common
