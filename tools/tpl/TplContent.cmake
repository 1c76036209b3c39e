# The sample disc's system files: the icon that says the HOME menu is not
# available, "Resource/System/HomeButton2/homeBtnIcon.tpl", and the files
# the host's HOME menu reads its words from (content/system/HomeButton2,
# copied as they are).
set(KART_HOME_DIR ${KART_DISC_DIR}/Resource/System/HomeButton2)
add_custom_command(
  OUTPUT ${KART_HOME_DIR}/homeBtnIcon.tpl
  COMMAND karttpl home-icon ${KART_HOME_DIR}/homeBtnIcon.tpl
  DEPENDS karttpl
  COMMENT "HOME menu icon")
set(KART_HOME_OUTPUTS ${KART_HOME_DIR}/homeBtnIcon.tpl)
file(GLOB home_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/system/HomeButton2/*)
foreach(source ${home_files})
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${KART_HOME_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${KART_HOME_DIR}/${name}
    DEPENDS ${source}
    COMMENT "HOME menu ${name}")
  list(APPEND KART_HOME_OUTPUTS ${KART_HOME_DIR}/${name})
endforeach()
add_custom_target(sample_disc_system ALL DEPENDS ${KART_HOME_OUTPUTS})
add_dependencies(sample_disc sample_disc_system)
