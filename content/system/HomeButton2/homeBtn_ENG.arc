# The HOME menu's words in English, for the host's HOME menu: KEY TEXT.
title HOME Menu
close Back to the game
menu System menu
reset Reset
invite Take the invitation
