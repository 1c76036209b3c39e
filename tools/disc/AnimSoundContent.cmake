# The racers' animation sound lists, copied as they stand to
# "Resource/Audio/AAELists/NAME.axml": the audio library reads its files,
# these too, from the disc's audio folder.
file(GLOB KART_AAE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/AAELists/*.axml)
set(KART_AAE_OUTPUTS)
foreach(source IN LISTS KART_AAE_SOURCES)
  get_filename_component(name ${source} NAME)
  set(output ${KART_DISC_DIR}/Resource/Audio/AAELists/${name})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output}
    DEPENDS ${source}
    COMMENT "Animation sound list ${name}")
  list(APPEND KART_AAE_OUTPUTS ${output})
endforeach()
add_custom_target(sample_disc_anim_sounds ALL DEPENDS ${KART_AAE_OUTPUTS})
add_dependencies(sample_disc sample_disc_anim_sounds)
