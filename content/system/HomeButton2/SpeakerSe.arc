# The host's HOME menu is silent: no sounds for the remotes' speakers.
