# The audio of the sample disc, under "Resource/Audio". Each sound recipe
# is rendered (kartaudio synth) and encoded (kartaudio encode) into the
# DSP-ADPCM file of the same name that the descriptions point at: a sample
# (.dsp), or a stream (.was) for a recipe with a "stream" line. A recipe
# with a "loop" line is encoded looping. Each speech script (.lines) is
# spoken into an audio bank of the same name (kartaudio bank), read in one
# go, with an index of where each line lies. The descriptions are copied
# with the "@NAME" values they hold replaced by the banks' sizes and the
# lines' offsets (kartaudio describe), and the reverb's presets as they
# stand.
set(KART_AUDIO_CONTENT ${PROJECT_SOURCE_DIR}/content/Audio)
set(KART_AUDIO_DISC ${KART_DISC_DIR}/Resource/Audio)
set(KART_AUDIO_OUTPUTS)

file(GLOB_RECURSE KART_AUDIO_SCRIPTS CONFIGURE_DEPENDS RELATIVE ${KART_AUDIO_CONTENT} ${KART_AUDIO_CONTENT}/*.lines)
set(KART_AUDIO_INDEXES)
foreach(script ${KART_AUDIO_SCRIPTS})
  string(REGEX REPLACE "\\.lines$" "" stem ${script})
  set(out ${KART_AUDIO_DISC}/${stem}.bnk)
  set(index ${CMAKE_CURRENT_BINARY_DIR}/AudioContent/${stem}.bnk.index)
  add_custom_command(
    OUTPUT ${out} ${index}
    COMMAND kartaudio bank ${KART_AUDIO_CONTENT}/${script} ${out} ${index}
    DEPENDS kartaudio ${KART_AUDIO_CONTENT}/${script}
    COMMENT "Audio bank ${stem}")
  list(APPEND KART_AUDIO_OUTPUTS ${out})
  list(APPEND KART_AUDIO_INDEXES ${index})
endforeach()

# What is said of each racer (.names, a speech script of lines for each
# racer): one bank and one description per racer of its table, written from
# the script and the description of the same name (.xml.in) with "--racer",
# so that a race loads only its own racers' lines.
file(GLOB_RECURSE KART_AUDIO_NAMES CONFIGURE_DEPENDS RELATIVE ${KART_AUDIO_CONTENT} ${KART_AUDIO_CONTENT}/*.names)
foreach(script ${KART_AUDIO_NAMES})
  string(REGEX REPLACE "\\.names$" "" stem ${script})
  get_filename_component(subfolder ${stem} DIRECTORY)
  set(template ${KART_AUDIO_CONTENT}/${stem}.xml.in)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KART_AUDIO_CONTENT}/${script})
  file(STRINGS ${KART_AUDIO_CONTENT}/${script} racerLines REGEX "^[ \t]*racer[ \t]")
  foreach(line ${racerLines})
    string(REGEX REPLACE "^[ \t]*racer[ \t]+([a-z0-9_]+).*$" "\\1" racer "${line}")
    set(out ${KART_AUDIO_DISC}/${subfolder}/${racer}_vo.bnk)
    set(index ${CMAKE_CURRENT_BINARY_DIR}/AudioContent/${subfolder}/${racer}_vo.bnk.index)
    set(description ${KART_AUDIO_DISC}/${subfolder}/${racer}_vo.xml)
    add_custom_command(
      OUTPUT ${out} ${index}
      COMMAND kartaudio bank ${KART_AUDIO_CONTENT}/${script} ${out} ${index} --racer ${racer}
      DEPENDS kartaudio ${KART_AUDIO_CONTENT}/${script}
      COMMENT "Audio bank ${subfolder}/${racer}_vo")
    add_custom_command(
      OUTPUT ${description}
      COMMAND kartaudio describe ${template} ${description} ${index} --racer ${racer}
      DEPENDS kartaudio ${template} ${index}
      COMMENT "Audio description ${subfolder}/${racer}_vo.xml")
    list(APPEND KART_AUDIO_OUTPUTS ${out} ${description})
  endforeach()
endforeach()

file(GLOB_RECURSE KART_AUDIO_DESCRIPTIONS CONFIGURE_DEPENDS RELATIVE ${KART_AUDIO_CONTENT} ${KART_AUDIO_CONTENT}/*.xml)
foreach(description ${KART_AUDIO_DESCRIPTIONS})
  set(out ${KART_AUDIO_DISC}/${description})
  add_custom_command(
    OUTPUT ${out}
    COMMAND kartaudio describe ${KART_AUDIO_CONTENT}/${description} ${out} ${KART_AUDIO_INDEXES}
    DEPENDS kartaudio ${KART_AUDIO_CONTENT}/${description} ${KART_AUDIO_INDEXES}
    COMMENT "Audio description ${description}")
  list(APPEND KART_AUDIO_OUTPUTS ${out})
endforeach()

file(GLOB_RECURSE KART_AUDIO_PRESETS CONFIGURE_DEPENDS RELATIVE ${KART_AUDIO_CONTENT} ${KART_AUDIO_CONTENT}/*.cfg)
foreach(presets ${KART_AUDIO_PRESETS})
  set(out ${KART_AUDIO_DISC}/${presets})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${KART_AUDIO_CONTENT}/${presets} ${out}
    DEPENDS ${KART_AUDIO_CONTENT}/${presets}
    COMMENT "Audio presets ${presets}")
  list(APPEND KART_AUDIO_OUTPUTS ${out})
endforeach()

file(GLOB_RECURSE KART_AUDIO_RECIPES CONFIGURE_DEPENDS RELATIVE ${KART_AUDIO_CONTENT} ${KART_AUDIO_CONTENT}/*.recipe)
foreach(recipe ${KART_AUDIO_RECIPES})
  string(REGEX REPLACE "\\.recipe$" "" stem ${recipe})
  set(wav ${CMAKE_CURRENT_BINARY_DIR}/AudioContent/${stem}.wav)
  file(STRINGS ${KART_AUDIO_CONTENT}/${recipe} loopLines REGEX "^[ \t]*loop[ \t]*(#.*)?$")
  file(STRINGS ${KART_AUDIO_CONTENT}/${recipe} streamLines REGEX "^[ \t]*stream[ \t]*(#.*)?$")
  set(loop)
  if(loopLines)
    set(loop --loop)
  endif()
  set(out ${KART_AUDIO_DISC}/${stem}.dsp)
  if(streamLines)
    set(out ${KART_AUDIO_DISC}/${stem}.was)
  endif()
  add_custom_command(
    OUTPUT ${out}
    BYPRODUCTS ${wav}
    COMMAND kartaudio synth ${KART_AUDIO_CONTENT}/${recipe} ${wav}
    COMMAND kartaudio encode ${wav} ${out} ${loop}
    DEPENDS kartaudio ${KART_AUDIO_CONTENT}/${recipe}
    COMMENT "Audio sample ${stem}")
  list(APPEND KART_AUDIO_OUTPUTS ${out})
endforeach()

add_custom_target(sample_disc_audio ALL DEPENDS ${KART_AUDIO_OUTPUTS})
add_dependencies(sample_disc sample_disc_audio)
