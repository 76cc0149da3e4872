# Lays out MIRROR like the stage folder STAGE, except that its .tools come
# from DEVICE_TOOLS (the tools built for the device): each ELF program there
# is copied beside itself as .<name>.device, and <name> becomes a script that
# runs that copy with the shell words in EMULATOR; everything else is a link.
# The script finds the program beside itself, so a copy of the .tools folder
# runs its own programs, which find their own catalog there as on the device.
# Run by the target device_tools_stage (see emulated_programs.cmake) as
#   cmake -DSETTINGS=<file that sets STAGE, DEVICE_TOOLS, MIRROR, EMULATOR> -P device_tools_stage.cmake

include(${SETTINGS})
foreach(name STAGE DEVICE_TOOLS MIRROR EMULATOR)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "${SETTINGS} does not set ${name}")
  endif()
endforeach()

function(mirror_entry staged mirrored)
  get_filename_component(folder ${mirrored} DIRECTORY)
  get_filename_component(name ${mirrored} NAME)
  file(MAKE_DIRECTORY ${folder})
  file(READ ${staged} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    # A copy, not a link: the emulator reports the program's real path as
    # /proc/self/exe.
    file(COPY_FILE ${staged} ${folder}/.${name}.device)
    file(WRITE ${mirrored}
      "#!/bin/sh\nexec ${EMULATOR}-0 \"$0\" \"$(dirname \"$0\")/.${name}.device\" \"$@\"\n")
    file(CHMOD ${mirrored} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CREATE_LINK ${staged} ${mirrored} SYMBOLIC)
  endif()
endfunction()

file(REMOVE_RECURSE ${MIRROR})
file(MAKE_DIRECTORY ${MIRROR}/.tools)
file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*)
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^\\.tools/")
    get_filename_component(folder ${MIRROR}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${STAGE}/${entry} ${MIRROR}/${entry} SYMBOLIC)
  endif()
endforeach()
file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE ${DEVICE_TOOLS} ${DEVICE_TOOLS}/*)
if(NOT entries)
  message(FATAL_ERROR "No tools in ${DEVICE_TOOLS}: build them for the device first")
endif()
foreach(entry IN LISTS entries)
  mirror_entry(${DEVICE_TOOLS}/${entry} ${MIRROR}/.tools/${entry})
endforeach()
