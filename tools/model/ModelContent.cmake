# The models of the sample disc: each content/models/NAME.model becomes
# "Items/NAME.vif" with its graphics companion "Items/NAME.vig".
file(GLOB KART_MODEL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/models/*.model)
set(KART_MODEL_OUTPUTS)
foreach(source ${KART_MODEL_SOURCES})
  get_filename_component(stem ${source} NAME_WE)
  set(out ${KART_DISC_DIR}/Items/${stem}.vif)
  add_custom_command(
    OUTPUT ${out} ${KART_DISC_DIR}/Items/${stem}.vig
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KART_DISC_DIR}/Items
    COMMAND kartmodel ${source} ${out}
    DEPENDS kartmodel ${source}
    COMMENT "Model ${stem}")
  list(APPEND KART_MODEL_OUTPUTS ${out})
endforeach()
add_custom_target(sample_disc_models ALL DEPENDS ${KART_MODEL_OUTPUTS})
add_dependencies(sample_disc sample_disc_models)
