# The tracks of the sample disc: each folder of content/tracks holds a
# description, <name>.track, and the AI target-speed files AI_*.txt, copied
# to "Resource/ai/" (the game asks for "resource/ai/"; the disc is read in
# any case, so one folder must hold both, or the other hides it). A track is built twice: zipped as "Tracks/<name>.zif",
# the name the set-up scripts load, and plain as "Tracks/<name>.vif", which
# this console's loader reads in its place; each with the graphics companion
# of its forest (".zig", ".vig").
file(GLOB KART_TRACK_DESCRIPTIONS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/tracks/*/*.track)
file(GLOB KART_TRACK_SPEEDS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/tracks/*/AI_*.txt)
set(KART_TRACK_OUTPUTS)
foreach(description ${KART_TRACK_DESCRIPTIONS})
  get_filename_component(name ${description} NAME_WE)
  set(out ${KART_DISC_DIR}/Tracks/${name})
  add_custom_command(
    OUTPUT ${out}.zif ${out}.zig ${out}.vif ${out}.vig
    COMMAND kartnav ${description} ${out}.zif
    COMMAND kartnav ${description} ${out}.vif
    DEPENDS kartnav ${description}
    COMMENT "Track ${name}")
  list(APPEND KART_TRACK_OUTPUTS ${out}.zif ${out}.zig ${out}.vif ${out}.vig)
endforeach()
foreach(speeds ${KART_TRACK_SPEEDS})
  get_filename_component(name ${speeds} NAME)
  set(out ${KART_DISC_DIR}/Resource/ai/${name})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${speeds} ${out}
    DEPENDS ${speeds}
    COMMENT "AI target speeds ${name}")
  list(APPEND KART_TRACK_OUTPUTS ${out})
endforeach()
# Each <name>.editor beside a track is the track editor file of the track
# named <name>, "Resource/TSOData/<name>.tso".
file(GLOB KART_TRACK_EDITOR_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/tracks/*/*.editor)
foreach(description ${KART_TRACK_EDITOR_FILES})
  get_filename_component(name ${description} NAME_WE)
  set(out ${KART_DISC_DIR}/Resource/TSOData/${name}.tso)
  add_custom_command(
    OUTPUT ${out}
    COMMAND kartnav ${description} ${out}
    DEPENDS kartnav ${description}
    COMMENT "Track editor file ${name}.tso")
  list(APPEND KART_TRACK_OUTPUTS ${out})
endforeach()
add_custom_target(sample_disc_tracks ALL DEPENDS ${KART_TRACK_OUTPUTS})
add_dependencies(sample_disc sample_disc_tracks)
