# How tests start the programs of a cross build.
#
# Under the emulator one ARM program cannot start another: the kernel here
# runs no ARM executable itself, so the viewer's exec by a test, the shell's
# exec of .tools/ddjvu, or the viewer's exec of the menu program fails with
# "Exec format error". A cross build's tests therefore start every ARM program
# through a small shell script that runs it under CMAKE_CROSSCOMPILING_EMULATOR
# (qemu-arm; its -0 keeps argument zero as the caller gave it). In a native
# build both functions hand back the programs themselves.
#
#   emulated_program(<variable> <target> [SCRIPT <path>])
#     Sets <variable> to the path a test starts <target> by: the target's file
#     natively; in a cross build the script, at <path> or by default at
#     ${CMAKE_BINARY_DIR}/emulated/<target>.
#
#   emulated_stage(<variable> <stage folder> DEPENDS <target>...)
#     Sets <variable> to a folder laid out like <stage folder>: itself
#     natively; in a cross build ${CMAKE_BINARY_DIR}/emulated/stage, where each
#     ARM program is such a script and everything else a link to the staged
#     file. The target emulated_stage lays it out anew after the <target>s
#     (those that exist) have been built.
#
#   device_tools_stage(<variable> <stage folder> <device tools> DEPENDS <target>...)
#     For a native build that tests tools built elsewhere for the device
#     (DEVICE_TOOLS): sets <variable> to ${CMAKE_BINARY_DIR}/device-stage,
#     laid out like <stage folder> but with each program of <device tools>
#     as a script that runs a copy of it, kept beside the script, under
#     DEVICE_EMULATOR (by default scripts/gp2x-emulator: qemu-arm as an ARMv4T
#     under Linux 2.4.25). The target device_tools_stage lays it out anew after the
#     <target>s have been built.

set(EMULATED_STAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/emulated_stage.cmake)
set(DEVICE_TOOLS_STAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/device_tools_stage.cmake)

# The emulator's command line as shell words (by default the cross build's).
function(emulator_shell_words variable)
  set(command ${ARGN})
  if(NOT command)
    set(command ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  set(words "")
  foreach(word IN LISTS command)
    string(REPLACE "'" "'\\''" word "${word}")
    string(APPEND words "'${word}' ")
  endforeach()
  set(${variable} "${words}" PARENT_SCOPE)
endfunction()

function(emulated_program variable target)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "SCRIPT" "")
  if(NOT CMAKE_CROSSCOMPILING)
    set(${variable} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
    return()
  endif()
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "A cross build's tests need CMAKE_CROSSCOMPILING_EMULATOR")
  endif()
  if(NOT arg_SCRIPT)
    set(arg_SCRIPT ${CMAKE_BINARY_DIR}/emulated/${target})
  endif()
  emulator_shell_words(emulator)
  file(GENERATE OUTPUT ${arg_SCRIPT}
    CONTENT "#!/bin/sh\nexec ${emulator}-0 \"$0\" '$<TARGET_FILE:${target}>' \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                     WORLD_READ WORLD_EXECUTE)
  set(${variable} ${arg_SCRIPT} PARENT_SCOPE)
endfunction()

function(emulated_stage variable stage)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEPENDS")
  if(NOT CMAKE_CROSSCOMPILING)
    set(${variable} ${stage} PARENT_SCOPE)
    return()
  endif()
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "A cross build's tests need CMAKE_CROSSCOMPILING_EMULATOR")
  endif()
  set(mirror ${CMAKE_BINARY_DIR}/emulated/stage)
  emulator_shell_words(emulator)
  # Bracket arguments carry the quoted words through unchanged.
  set(settings ${CMAKE_BINARY_DIR}/emulated/stage-settings.cmake)
  file(WRITE ${settings}
    "set(STAGE [==[${stage}]==])\nset(MIRROR [==[${mirror}]==])\nset(EMULATOR [==[${emulator}]==])\n")
  add_custom_target(emulated_stage ALL
    COMMAND ${CMAKE_COMMAND} -DSETTINGS=${settings} -P ${EMULATED_STAGE_SCRIPT}
    COMMENT "Laying out the stage for the emulator"
    VERBATIM)
  foreach(target IN LISTS arg_DEPENDS)
    if(TARGET ${target})
      add_dependencies(emulated_stage ${target})
    endif()
  endforeach()
  set(${variable} ${mirror} PARENT_SCOPE)
endfunction()

function(device_tools_stage variable stage tools)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "DEPENDS")
  if(NOT DEVICE_EMULATOR)
    find_program(QEMU_ARM qemu-arm)
    if(NOT QEMU_ARM)
      message(FATAL_ERROR "qemu-arm is missing (apt-get install qemu-user)")
    endif()
    set(DEVICE_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/gp2x-emulator)
  endif()
  set(mirror ${CMAKE_BINARY_DIR}/device-stage)
  emulator_shell_words(emulator ${DEVICE_EMULATOR})
  set(settings ${CMAKE_BINARY_DIR}/device-stage-settings.cmake)
  file(WRITE ${settings}
    "set(STAGE [==[${stage}]==])\nset(DEVICE_TOOLS [==[${tools}]==])\n"
    "set(MIRROR [==[${mirror}]==])\nset(EMULATOR [==[${emulator}]==])\n")
  add_custom_target(device_tools_stage ALL
    COMMAND ${CMAKE_COMMAND} -DSETTINGS=${settings} -P ${DEVICE_TOOLS_STAGE_SCRIPT}
    COMMENT "Laying out the stage with the device's tools"
    VERBATIM)
  foreach(target IN LISTS arg_DEPENDS)
    if(TARGET ${target})
      add_dependencies(device_tools_stage ${target})
    endif()
  endforeach()
  set(${variable} ${mirror} PARENT_SCOPE)
endfunction()
