# The UI sets of the sample disc: each folder of content/ui holds <name>.ui
# (UI_FORMAT.md), built as the English package
# "Resource/VornToolResources/<name>_EN.stz". The sets that a set-up object
# loads (its "tool" records read plain files) are built as plain files
# instead: "<name>.dat" and "<name>.rel" (and the English "<name>_EN.dat" and
# "<name>_EN.rel" beside them for a set with text). The sample font's glyphs
# come from GNU Unifont when the set-up installed it (else hollow boxes).
set(KART_UI_PLAIN_SETS VALTOR_WPOD)
set(KART_UI_GLYPHS)
if(EXISTS /usr/share/unifont/unifont.hex)
  set(KART_UI_GLYPHS -g /usr/share/unifont/unifont.hex)
endif()
file(GLOB KART_UI_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/ui/*/*.ui)
set(KART_UI_OUTPUTS)
foreach(source ${KART_UI_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  set(base ${KART_DISC_DIR}/Resource/VornToolResources/${name})
  if(name IN_LIST KART_UI_PLAIN_SETS)
    set(outputs ${base}.dat ${base}.rel)
    set(form)
  else()
    set(outputs ${base}_EN.stz)
    set(form -p)
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND kartui ${KART_UI_GLYPHS} ${form} ${source} ${base} EN
    DEPENDS kartui ${source}
    COMMENT "UI set ${name}")
  list(APPEND KART_UI_OUTPUTS ${outputs})
endforeach()
add_custom_target(sample_disc_ui ALL DEPENDS ${KART_UI_OUTPUTS})
add_dependencies(sample_disc sample_disc_ui)
