# Debian source packages for the device build, fetched once.
#
#   debian_source(<variable> <package>)
#     Fetches and unpacks Debian's source package <package> (this machine's
#     release of it) with scripts/fetch-debian-source, at configure time,
#     into ${DEBIAN_SOURCE_CACHE}/<package>, and sets <variable> to the
#     unpacked tree. A tree fetched before is reused without a download.
#     DEBIAN_SOURCE_CACHE defaults to ${CMAKE_BINARY_DIR}/src; point several
#     build folders at one to share the downloads.

set(DEBIAN_SOURCE_CACHE "${CMAKE_BINARY_DIR}/src" CACHE PATH "Where Debian source packages are unpacked")
set(FETCH_DEBIAN_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../scripts/fetch-debian-source)

function(debian_source variable package)
  set(dest ${DEBIAN_SOURCE_CACHE}/${package})
  if(NOT EXISTS ${dest}/.source-tree)
    message(STATUS "Fetching Debian's source of ${package}")
  endif()
  execute_process(COMMAND ${FETCH_DEBIAN_SOURCE} ${package} ${dest} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not fetch Debian's source of ${package}")
  endif()
  file(READ ${dest}/.source-tree tree)
  string(STRIP "${tree}" tree)
  set(${variable} ${dest}/${tree} PARENT_SCOPE)
endfunction()
