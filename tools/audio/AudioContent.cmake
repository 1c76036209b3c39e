# The audio of the sample disc, under "Resource/Audio": the descriptions of
# content/Audio and the reverb's presets are copied as they stand, and each
# sound recipe is rendered (kartaudio synth) and encoded (kartaudio encode)
# into the DSP-ADPCM file of the same name that the descriptions point at: a
# sample (.dsp), or a stream (.was) for a recipe with a "stream" line. A
# recipe with a "loop" line is encoded looping.
set(KART_AUDIO_CONTENT ${PROJECT_SOURCE_DIR}/content/Audio)
set(KART_AUDIO_DISC ${KART_DISC_DIR}/Resource/Audio)
set(KART_AUDIO_OUTPUTS)

file(GLOB_RECURSE KART_AUDIO_DESCRIPTIONS CONFIGURE_DEPENDS RELATIVE ${KART_AUDIO_CONTENT} ${KART_AUDIO_CONTENT}/*.xml
     ${KART_AUDIO_CONTENT}/*.cfg)
foreach(description ${KART_AUDIO_DESCRIPTIONS})
  set(out ${KART_AUDIO_DISC}/${description})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${KART_AUDIO_CONTENT}/${description} ${out}
    DEPENDS ${KART_AUDIO_CONTENT}/${description}
    COMMENT "Audio description ${description}")
  list(APPEND KART_AUDIO_OUTPUTS ${out})
endforeach()

file(GLOB_RECURSE KART_AUDIO_RECIPES CONFIGURE_DEPENDS RELATIVE ${KART_AUDIO_CONTENT} ${KART_AUDIO_CONTENT}/*.recipe)
foreach(recipe ${KART_AUDIO_RECIPES})
  string(REGEX REPLACE "\\.recipe$" "" stem ${recipe})
  get_filename_component(folder ${KART_AUDIO_DISC}/${stem} DIRECTORY)
  set(wav ${CMAKE_CURRENT_BINARY_DIR}/AudioContent/${stem}.wav)
  get_filename_component(wavFolder ${wav} DIRECTORY)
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
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder} ${wavFolder}
    COMMAND kartaudio synth ${KART_AUDIO_CONTENT}/${recipe} ${wav}
    COMMAND kartaudio encode ${wav} ${out} ${loop}
    DEPENDS kartaudio ${KART_AUDIO_CONTENT}/${recipe}
    COMMENT "Audio sample ${stem}")
  list(APPEND KART_AUDIO_OUTPUTS ${out})
endforeach()

add_custom_target(sample_disc_audio ALL DEPENDS ${KART_AUDIO_OUTPUTS})
add_dependencies(sample_disc sample_disc_audio)
