# How tests start ARM programs: those of a cross build, and the device's
# tools from a native build.
#
# Under the emulator one ARM program cannot start another: the kernel here
# runs no ARM executable itself, so the viewer's exec by a test, the shell's
# exec of .tools/ddjvu, or the viewer's exec of the menu program fails with
# "Exec format error". Tests therefore start every ARM program through a
# two-line shell script that runs it under the emulator (qemu-arm; its -0
# keeps argument zero as the caller gave it). emulator_script writes every
# such script, at configure time here and at build time in
# emulated_stage.cmake. In a native build the programs are started as they
# are.
#
#   emulated_program(<variable> <target> [SCRIPT <path>])
#     Sets <variable> to the path a test starts <target> by: the target's file
#     natively; in a cross build the script, at <path> or by default at
#     ${CMAKE_BINARY_DIR}/emulated/<target>.
#
#   emulated_stage(<variable> <stage folder> [DEVICE_TOOLS <folder>] DEPENDS <target>...)
#     Sets <variable> to a folder laid out like <stage folder>, where each ARM
#     program is such a script and everything else a link to the staged file:
#     - in a cross build, ${CMAKE_BINARY_DIR}/emulated/stage, its programs run
#       under CMAKE_CROSSCOMPILING_EMULATOR by their staged paths; the target
#       emulated_stage lays it out;
#     - with DEVICE_TOOLS (a native build that tests tools built elsewhere
#       for the device), ${CMAKE_BINARY_DIR}/device-stage, whose .tools are
#       those of that folder, each program copied beside its script as
#       .<name>.device and run under DEVICE_EMULATOR (by default
#       scripts/gp2x-emulator: qemu-arm as an ARMv4T under Linux 2.4.25); the
#       target device_tools_stage lays it out;
#     - otherwise <stage folder> itself.
#     The target lays the folder out anew after the <target>s (those that
#     exist) have been built.

set(EMULATED_STAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/emulated_stage.cmake)

# `text` as one shell word, in single quotes.
function(shell_word variable text)
  string(REPLACE "'" "'\\''" text "${text}")
  set(${variable} "'${text}'" PARENT_SCOPE)
endfunction()

# The emulator's command line as shell words (by default the cross build's).
function(emulator_shell_words variable)
  set(command ${ARGN})
  if(NOT command)
    set(command ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  set(words "")
  foreach(word IN LISTS command)
    shell_word(word "${word}")
    string(APPEND words "${word} ")
  endforeach()
  set(${variable} "${words}" PARENT_SCOPE)
endfunction()

# The script that runs `program` (shell text naming the ARM file) under the
# emulator's shell words `emulator`, with the script's own name as argument
# zero.
function(emulator_script variable emulator program)
  set(${variable} "#!/bin/sh\nexec ${emulator}-0 \"$0\" ${program} \"$@\"\n" PARENT_SCOPE)
endfunction()

set(EMULATOR_SCRIPT_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)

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
  emulator_script(script "${emulator}" "'$<TARGET_FILE:${target}>'")
  file(GENERATE OUTPUT ${arg_SCRIPT} CONTENT "${script}" FILE_PERMISSIONS ${EMULATOR_SCRIPT_PERMISSIONS})
  set(${variable} ${arg_SCRIPT} PARENT_SCOPE)
endfunction()

function(emulated_stage variable stage)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "DEVICE_TOOLS" "DEPENDS")
  if(arg_DEVICE_TOOLS)
    if(NOT DEVICE_EMULATOR)
      find_program(QEMU_ARM qemu-arm)
      if(NOT QEMU_ARM)
        message(FATAL_ERROR "qemu-arm is missing (apt-get install qemu-user)")
      endif()
      set(DEVICE_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/gp2x-emulator)
    endif()
    emulator_shell_words(emulator ${DEVICE_EMULATOR})
    set(mirror ${CMAKE_BINARY_DIR}/device-stage)
    set(settings ${CMAKE_BINARY_DIR}/device-stage-settings.cmake)
    set(target device_tools_stage)
    set(comment "Laying out the stage with the device's tools")
  elseif(CMAKE_CROSSCOMPILING)
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
      message(FATAL_ERROR "A cross build's tests need CMAKE_CROSSCOMPILING_EMULATOR")
    endif()
    emulator_shell_words(emulator)
    set(mirror ${CMAKE_BINARY_DIR}/emulated/stage)
    set(settings ${CMAKE_BINARY_DIR}/emulated/stage-settings.cmake)
    set(target emulated_stage)
    set(comment "Laying out the stage for the emulator")
  else()
    set(${variable} ${stage} PARENT_SCOPE)
    return()
  endif()
  # Bracket arguments carry the quoted words through unchanged.
  file(WRITE ${settings}
    "set(STAGE [==[${stage}]==])\nset(DEVICE_TOOLS [==[${arg_DEVICE_TOOLS}]==])\n"
    "set(MIRROR [==[${mirror}]==])\nset(EMULATOR [==[${emulator}]==])\n")
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -DSETTINGS=${settings} -P ${EMULATED_STAGE_SCRIPT}
    COMMENT "${comment}"
    VERBATIM)
  foreach(dependency IN LISTS arg_DEPENDS)
    if(TARGET ${dependency})
      add_dependencies(${target} ${dependency})
    endif()
  endforeach()
  set(${variable} ${mirror} PARENT_SCOPE)
endfunction()
