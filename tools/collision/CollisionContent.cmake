# The collision content of the sample disc: the surface-type definitions,
# copied as they stand to "Resource/surfacetypes.def".
set(KART_SURFACE_SOURCE ${PROJECT_SOURCE_DIR}/content/Resource/surfacetypes.def)
set(KART_SURFACE_OUTPUT ${KART_DISC_DIR}/Resource/surfacetypes.def)
add_custom_command(
  OUTPUT ${KART_SURFACE_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${KART_SURFACE_SOURCE} ${KART_SURFACE_OUTPUT}
  DEPENDS ${KART_SURFACE_SOURCE}
  COMMENT "Surface definitions")
add_custom_target(sample_disc_collision ALL DEPENDS ${KART_SURFACE_OUTPUT})
add_dependencies(sample_disc sample_disc_collision)
