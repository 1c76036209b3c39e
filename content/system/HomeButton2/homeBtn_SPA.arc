# The HOME menu's words in Spanish, for the host's HOME menu: KEY TEXT.
title Menú HOME
close Volver al juego
menu Menú del sistema
reset Reiniciar
invite Aceptar la invitación
