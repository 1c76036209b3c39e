# The models of the sample disc: each content/models/NAME.model becomes
# "Items/NAME.vif", each content/models/racers/NAME.model "Racers/NAME.vif",
# each content/models/traffic/NAME.model "Traffic/NAME.vif" and each
# content/tracks/TRACK/NAME.model (a track's cameras) "Tracks/NAME.vif" and
# each content/models/viewer/NAME.model (the developer tools' models)
# "Resource/NAME.vif" (content/models/viewer/Tracks: "Resource/Tracks") and
# each content/models/frontend/NAME.model "Resource/FrontEnd/NAME.vif", each
# with its graphics companion (".vig").
set(KART_MODEL_OUTPUTS)
foreach(folder IN ITEMS "models:Items" "models/racers:Racers" "models/traffic:Traffic" "tracks/*:Tracks" "models/viewer:Resource"
                    "models/viewer/Tracks:Resource/Tracks"
                    "models/frontend:Resource/FrontEnd")
  string(REPLACE ":" ";" pair ${folder})
  list(GET pair 0 source_dir)
  list(GET pair 1 disc_dir)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/${source_dir}/*.model)
  foreach(source ${sources})
    get_filename_component(stem ${source} NAME_WE)
    set(out ${KART_DISC_DIR}/${disc_dir}/${stem}.vif)
    add_custom_command(
      OUTPUT ${out} ${KART_DISC_DIR}/${disc_dir}/${stem}.vig
      COMMAND kartmodel ${source} ${out}
      DEPENDS kartmodel ${source}
      COMMENT "Model ${disc_dir}/${stem}")
    list(APPEND KART_MODEL_OUTPUTS ${out})
  endforeach()
endforeach()
add_custom_target(sample_disc_models ALL DEPENDS ${KART_MODEL_OUTPUTS})
add_dependencies(sample_disc sample_disc_models)
