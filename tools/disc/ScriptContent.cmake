# The script packages of the sample disc: each folder of content/Scripts
# becomes the package "Scripts/<folder>.sbn", one script per source in the
# script language, named after its file. Each source is compiled to its
# assembly text, which the assembler turns into the package. The compiler
# is given the source's path from the project root: the package keeps it as
# the script's source name, and no build machine's folders get into it.
set(KART_SCRIPT_OUTPUTS)
file(GLOB KART_SCRIPT_FOLDERS CONFIGURE_DEPENDS LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/content/Scripts/*)
foreach(folder ${KART_SCRIPT_FOLDERS})
  if(NOT IS_DIRECTORY ${folder})
    continue()
  endif()
  get_filename_component(package ${folder} NAME)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.vsc)
  set(assemblies)
  foreach(source ${sources})
    get_filename_component(stem ${source} NAME_WE)
    set(assembly ${CMAKE_CURRENT_BINARY_DIR}/${package}/${stem}.vsa)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    add_custom_command(
      OUTPUT ${assembly}
      COMMAND vrnc ${relative} ${assembly}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      DEPENDS vrnc ${source}
      COMMENT "Compiling ${package}/${stem}.vsc")
    list(APPEND assemblies ${assembly})
  endforeach()
  set(out ${KART_DISC_DIR}/Scripts/${package}.sbn)
  add_custom_command(
    OUTPUT ${out}
    COMMAND vrnasm -p ${out} ${assemblies}
    DEPENDS vrnasm ${assemblies}
    COMMENT "Script package ${package}")
  list(APPEND KART_SCRIPT_OUTPUTS ${out})
endforeach()

add_custom_target(sample_disc_scripts ALL DEPENDS ${KART_SCRIPT_OUTPUTS})
add_dependencies(sample_disc sample_disc_scripts)
