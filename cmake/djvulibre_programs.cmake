# DjVuLibre's command-line programs (package djvulibre-bin) and libjpeg's
# cjpeg (libjpeg-turbo-progs), found once for the whole build: the sample
# document is encoded with them, the tests make their documents with them and
# check the tools against DjVuLibre's own ddjvu and djvudump.
#
# Sets DJVULIBRE_<NAME> (DJVULIBRE_CJB2, ...) to each program's path, or to
# <NAME>-NOTFOUND; djvulibre_missing(<variable> <program>...) sets
# <variable> to those of the programs that were not found.

foreach(program cjb2 c44 djvm djvmcvt djvumake djvused ddjvu djvudump cjpeg)
  string(TOUPPER ${program} name)
  find_program(DJVULIBRE_${name} ${program})
endforeach()

function(djvulibre_missing variable)
  set(missing "")
  foreach(program IN LISTS ARGN)
    string(TOUPPER ${program} name)
    if(NOT DJVULIBRE_${name})
      list(APPEND missing ${program})
    endif()
  endforeach()
  set(${variable} "${missing}" PARENT_SCOPE)
endfunction()
