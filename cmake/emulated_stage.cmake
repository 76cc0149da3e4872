# Lays out MIRROR like the stage folder STAGE, for tests under the emulator:
# each ELF program becomes a script that runs it with the shell words in
# EMULATOR, everything else a link to the staged file. Run by the target
# emulated_stage (see emulated_programs.cmake) as
#   cmake -DSETTINGS=<file that sets STAGE, MIRROR and EMULATOR> -P emulated_stage.cmake

include(${SETTINGS})
foreach(name STAGE MIRROR EMULATOR)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "${SETTINGS} does not set ${name}")
  endif()
endforeach()

# Laid out anew, so that nothing gone from the stage stays behind here.
file(REMOVE_RECURSE ${MIRROR})
file(MAKE_DIRECTORY ${MIRROR})
file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*)
foreach(entry IN LISTS entries)
  set(staged ${STAGE}/${entry})
  set(mirrored ${MIRROR}/${entry})
  get_filename_component(folder ${mirrored} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(READ ${staged} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    string(REPLACE "'" "'\\''" quoted "${staged}")
    file(WRITE ${mirrored} "#!/bin/sh\nexec ${EMULATOR}-0 \"$0\" '${quoted}' \"$@\"\n")
    file(CHMOD ${mirrored} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CREATE_LINK ${staged} ${mirrored} SYMBOLIC)
  endif()
endforeach()
