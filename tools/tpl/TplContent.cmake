# The sample disc's system textures: the icon that says the HOME menu is not
# available, "Resource/System/HomeButton2/homeBtnIcon.tpl".
set(KART_HOME_DIR ${KART_DISC_DIR}/Resource/System/HomeButton2)
add_custom_command(
  OUTPUT ${KART_HOME_DIR}/homeBtnIcon.tpl
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KART_HOME_DIR}
  COMMAND karttpl home-icon ${KART_HOME_DIR}/homeBtnIcon.tpl
  DEPENDS karttpl
  COMMENT "HOME menu icon")
add_custom_target(sample_disc_system ALL DEPENDS ${KART_HOME_DIR}/homeBtnIcon.tpl)
add_dependencies(sample_disc sample_disc_system)
