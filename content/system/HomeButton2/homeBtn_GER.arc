# The HOME menu's words in German, for the host's HOME menu: KEY TEXT.
title HOME-Menü
close Zurück zum Spiel
menu Systemmenü
reset Neustart
invite Einladung annehmen
