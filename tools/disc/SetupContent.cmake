# The tuning tables of the sample disc: each folder of content/tables becomes
# the tuning table "Resource/<folder>.dat" (one worksheet per CSV file).
set(KART_CONTENT_DIR ${PROJECT_SOURCE_DIR}/content)
set(KART_SETUP_OUTPUTS)

file(GLOB KART_TABLE_SHEETS CONFIGURE_DEPENDS ${KART_CONTENT_DIR}/tables/*/*.csv)
set(KART_TABLES)
foreach(sheet ${KART_TABLE_SHEETS})
  get_filename_component(folder ${sheet} DIRECTORY)
  get_filename_component(table ${folder} NAME)
  list(APPEND KART_TABLES ${table})
  list(APPEND KART_SHEETS_${table} ${sheet})
endforeach()
list(REMOVE_DUPLICATES KART_TABLES)
foreach(table ${KART_TABLES})
  set(out ${KART_DISC_DIR}/Resource/${table}.dat)
  add_custom_command(
    OUTPUT ${out}
    COMMAND kartexcel ${out} ${KART_SHEETS_${table}}
    DEPENDS kartexcel ${KART_SHEETS_${table}}
    COMMENT "Tuning table ${table}")
  list(APPEND KART_SETUP_OUTPUTS ${out})
endforeach()

add_custom_target(sample_disc_setups ALL DEPENDS ${KART_SETUP_OUTPUTS})
add_dependencies(sample_disc sample_disc_setups)
