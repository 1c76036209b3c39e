# The HOME menu's words in French, for the host's HOME menu: KEY TEXT.
title Menu HOME
close Retour au jeu
menu Menu système
reset Redémarrer
invite Accepter l'invitation
