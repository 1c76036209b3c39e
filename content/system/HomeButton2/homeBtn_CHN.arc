# The HOME menu's words for a console set to Chinese: the host's font
# has no Chinese characters, so they are the English ones.
title HOME Menu
close Back to the game
menu System menu
reset Reset
invite Take the invitation
