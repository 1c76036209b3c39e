# The HOME menu's words in Italian, for the host's HOME menu: KEY TEXT.
title Menu HOME
close Torna al gioco
menu Menu di sistema
reset Riavvia
invite Accetta l'invito
