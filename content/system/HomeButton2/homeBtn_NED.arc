# The HOME menu's words in Dutch, for the host's HOME menu: KEY TEXT.
title HOME-menu
close Terug naar het spel
menu Systeemmenu
reset Opnieuw starten
invite Uitnodiging aannemen
