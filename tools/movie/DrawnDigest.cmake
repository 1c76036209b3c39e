# cmake -DDISC=DIR -DKART=PROGRAM -DOUT=FILE -P DrawnDigest.cmake: writes into
# FILE a digest of what the movies' frames are drawn from (the game program
# and every file of the disc but its movies), and leaves FILE untouched when
# it holds that digest already, so that the movies are drawn again exactly
# when what they show may have changed.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${DISC} ${DISC}/*)
list(SORT files)
file(SHA256 ${KART} digest)
set(all "kart ${digest}\n")
foreach(f ${files})
  if(NOT f MATCHES "^Resource/Movie/")
    file(SHA256 ${DISC}/${f} digest)
    string(APPEND all "${f} ${digest}\n")
  endif()
endforeach()
string(SHA256 digest "${all}")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL digest)
  file(WRITE ${OUT} ${digest})
endif()
