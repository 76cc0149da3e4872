# Lays out MIRROR like the stage folder STAGE, for tests under the emulator:
# each ELF program becomes a script that runs it with the shell words in
# EMULATOR, everything else a link to the staged file. When DEVICE_TOOLS
# names a folder (the tools built for the device), STAGE is a native build's
# and only its .tools are ARM: they come from DEVICE_TOOLS instead, the rest
# of STAGE is linked as it is, and each program of DEVICE_TOOLS is copied
# beside its script as .<name>.device: the emulator reports the program's real path as
# /proc/self/exe, so a copy of the .tools folder runs its own programs,
# which find their own catalog there as on the device. Run by the target
# that emulated_stage() in emulated_programs.cmake makes, as
#   cmake -DSETTINGS=<file that sets STAGE, DEVICE_TOOLS, MIRROR and EMULATOR> -P emulated_stage.cmake

include(${CMAKE_CURRENT_LIST_DIR}/emulated_programs.cmake)
include(${SETTINGS})
foreach(name STAGE DEVICE_TOOLS MIRROR EMULATOR)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "${SETTINGS} does not set ${name}")
  endif()
endforeach()

# Puts `staged` at `mirrored`. An ELF program becomes a script that runs it
# by its staged path (`how` RUN) or as a copy beside the script (COPY);
# anything else, and everything when `how` is LINK, a link.
function(mirror_entry staged mirrored how)
  get_filename_component(folder ${mirrored} DIRECTORY)
  get_filename_component(name ${mirrored} NAME)
  file(MAKE_DIRECTORY ${folder})
  if(NOT how STREQUAL "LINK")
    file(READ ${staged} magic LIMIT 4 HEX)
  endif()
  if(how STREQUAL "LINK" OR NOT magic STREQUAL "7f454c46")
    file(CREATE_LINK ${staged} ${mirrored} SYMBOLIC)
    return()
  endif()
  if(how STREQUAL "COPY")
    file(COPY_FILE ${staged} ${folder}/.${name}.device)
    set(program "\"$(dirname \"$0\")/.${name}.device\"")
  else()
    shell_word(program "${staged}")
  endif()
  emulator_script(script "${EMULATOR}" "${program}")
  file(WRITE ${mirrored} "${script}")
  file(CHMOD ${mirrored} PERMISSIONS ${EMULATOR_SCRIPT_PERMISSIONS})
endfunction()

# Laid out anew, so that nothing gone from the stage stays behind here.
file(REMOVE_RECURSE ${MIRROR})
file(MAKE_DIRECTORY ${MIRROR})
file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*)
foreach(entry IN LISTS entries)
  if(NOT DEVICE_TOOLS)
    mirror_entry(${STAGE}/${entry} ${MIRROR}/${entry} RUN)
  elseif(NOT entry MATCHES "^\\.tools/")
    mirror_entry(${STAGE}/${entry} ${MIRROR}/${entry} LINK)
  endif()
endforeach()
if(DEVICE_TOOLS)
  file(MAKE_DIRECTORY ${MIRROR}/.tools)
  file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE ${DEVICE_TOOLS} ${DEVICE_TOOLS}/*)
  if(NOT entries)
    message(FATAL_ERROR "No tools in ${DEVICE_TOOLS}: build them for the device first")
  endif()
  foreach(entry IN LISTS entries)
    mirror_entry(${DEVICE_TOOLS}/${entry} ${MIRROR}/.tools/${entry} COPY)
  endforeach()
endif()
