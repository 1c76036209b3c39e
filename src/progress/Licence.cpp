/*
 * Holds the counts all profiles share and picks a default player name by language.
 */
#include "progress/Licence.h"

#include "resources/loading/ResourceManager.h"

StaticLicenceData Licence::ms_Shared;

// The names are string literals, so the caller must not free them.
const char* Licence::DefaultPlayerName(uint32_t language)
{
    switch (language) {
    case English:
        return "PLAYER";
    case French:
        return "JOUEUR";
    case German:
        return "SPIELER";
    case Italian:
        return "GIOCATORE";
    case Spanish:
        return "JUGADOR";
    default:
        return "";
    }
}
