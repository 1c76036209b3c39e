# The host's HOME menu is silent: no sounds of its own.
