/*
 * Maps errno values to French text with a switch, which the std::error_code overload reuses when
 * the code's category numbers its errors that way. Numbers without an entry stay visible in the
 * text.
 */
#include "common/os_error.hpp"

#include <cerrno>
#include "common/format.hpp"

namespace common {

std::string os_error_text(int errnum) {
    switch (errnum) {
        // Zero is errno's "no error" and gets its own text instead of falling to the numbered
        // default.
        case 0: return "aucune erreur";
        case ENOENT: return "fichier ou dossier introuvable";
        case EACCES: return "permission refusée";
        case EPERM: return "opération non permise";
        case EEXIST: return "le fichier existe déjà";
        case ENOTDIR: return "n'est pas un dossier";
        case EISDIR: return "est un dossier";
        case ENOTEMPTY: return "dossier non vide";
        case ENOSPC: return "plus de place sur le disque";
        case EDQUOT: return "quota de disque dépassé";
        case EROFS: return "système de fichiers en lecture seule";
        case EXDEV: return "déplacement entre deux systèmes de fichiers impossible";
        case ENAMETOOLONG: return "nom de fichier trop long";
        case ELOOP: return "trop de liens symboliques";
        // The limit per process and the one for the whole system share a text.
        case EMFILE:
        case ENFILE: return "trop de fichiers ouverts";
        case EBUSY: return "ressource occupée";
        case EIO: return "erreur d'entrée-sortie";
        case EINVAL: return "argument invalide";
        case ENOMEM: return "mémoire insuffisante";
        case EFBIG: return "fichier trop gros";
        case ETXTBSY: return "fichier en cours d'utilisation";
        case ECONNREFUSED: return "connexion refusée";
        case ECONNRESET: return "connexion réinitialisée";
        case ETIMEDOUT: return "délai d'attente dépassé";
        case EHOSTUNREACH: return "hôte injoignable";
        case ENETUNREACH: return "réseau injoignable";
        case EADDRINUSE: return "adresse déjà utilisée";
        default: return common::format("erreur système {}", errnum);
    }
}

std::string os_error_text(const std::error_code& ec) {
    // A number is read as errno only in these two categories, since another category may give the
    // same number a different meaning. Its own message is returned instead, which need not be in
    // French.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
        return os_error_text(ec.value());
    }
    return ec.message();
}

}  // namespace common
