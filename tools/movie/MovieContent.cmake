# The movies of the sample disc, under "Resource/Movie": each description
# (content/Movie/NAME.movie, tools/movie/MovieDescription.h) made by
# kartmovie from the frames the game draws on this disc, as
# NAME_Wii_16_9_30.usm and NAME_Wii_16_9_25.usm (the names of the 60 Hz and
# 50 Hz displays; the same movie). The game runs once the rest of the disc
# is written, and its frames stay in MovieContent/NAME/frames for the
# tests. A movie is made again when its description, the input scripts and
# recipes beside it, or the writer's sources change, and when what its frames
# are drawn from does: the game program or any other file of the disc (a
# digest of them, DrawnDigest.cmake, taken at every build and rewritten only
# when it changes).
set(KART_MOVIE_CONTENT ${PROJECT_SOURCE_DIR}/content/Movie)
set(KART_MOVIE_WORK ${CMAKE_BINARY_DIR}/MovieContent)
file(GLOB KART_MOVIE_DESCRIPTIONS CONFIGURE_DEPENDS RELATIVE ${KART_MOVIE_CONTENT} ${KART_MOVIE_CONTENT}/*.movie)
file(GLOB KART_MOVIE_BESIDE CONFIGURE_DEPENDS ${KART_MOVIE_CONTENT}/*.input ${KART_MOVIE_CONTENT}/*.recipe)
file(GLOB KART_MOVIE_WRITER CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/movie/*.cpp ${PROJECT_SOURCE_DIR}/tools/movie/*.h
     ${PROJECT_SOURCE_DIR}/tools/audio/Synth.cpp)
set(KART_MOVIE_DRAWN ${KART_MOVIE_WORK}/drawn.digest)
add_custom_target(sample_disc_drawn_digest
  COMMAND ${CMAKE_COMMAND} -DDISC=${KART_DISC_DIR} -DKART=$<TARGET_FILE:kart> -DOUT=${KART_MOVIE_DRAWN}
          -P ${PROJECT_SOURCE_DIR}/tools/movie/DrawnDigest.cmake
  BYPRODUCTS ${KART_MOVIE_DRAWN}
  VERBATIM)
set(KART_MOVIE_OUTPUTS)
foreach(description ${KART_MOVIE_DESCRIPTIONS})
  string(REGEX REPLACE "\\.movie$" "" name ${description})
  set(outs ${KART_DISC_DIR}/Resource/Movie/${name}_Wii_16_9_30.usm ${KART_DISC_DIR}/Resource/Movie/${name}_Wii_16_9_25.usm)
  add_custom_command(
    OUTPUT ${outs}
    COMMAND kartmovie make ${KART_MOVIE_CONTENT}/${description} ${outs} --kart $<TARGET_FILE:kart>
            --disc ${KART_DISC_DIR} --work ${KART_MOVIE_WORK}/${name}
    DEPENDS ${KART_MOVIE_CONTENT}/${description} ${KART_MOVIE_BESIDE} ${KART_MOVIE_WRITER} ${KART_MOVIE_DRAWN}
    COMMENT "Movie ${name}")
  list(APPEND KART_MOVIE_OUTPUTS ${outs})
endforeach()

add_custom_target(sample_disc_movies DEPENDS ${KART_MOVIE_OUTPUTS})
# After every other part of the disc, which the game's run reads.
get_property(parts TARGET sample_disc PROPERTY MANUALLY_ADDED_DEPENDENCIES)
add_dependencies(sample_disc_drawn_digest ${parts} kart)
add_dependencies(sample_disc_movies sample_disc_drawn_digest kartmovie)
add_dependencies(sample_disc sample_disc_movies)
