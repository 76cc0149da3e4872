# What the GP2X build adds to the stage, and the device test stage beside it.
#
# The stage (${STAGE_DIR}) gets the menu's launcher, djvu320.gpe. The device
# test stage (${CMAKE_BINARY_DIR}/device-test-stage) is laid out the same, but
# its reader, library screen, tools and launcher are the device test build: "/dev/mem" and
# "/dev/fb0" are files in DJVU320_DEVICE_DIR, leaving goes to the stand-in
# menu in GP2X_TEST_MENU_DIR, and sleeps last as long as on Linux 2.4. Only that stage ever runs on a PC (under the
# emulator); DEVICE_TEST_STAGE names the folder tests start it from.

# The launcher with the menu it goes back to and the card whose top folders
# the library looks in (a relative CARD_DIR is taken from the launcher's own
# folder).
function(write_launcher path MENU_DIR MENU_PROGRAM CARD_DIR)
  configure_file(${PROJECT_SOURCE_DIR}/platform/launcher/djvu320.gpe.in ${path}
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                           WORLD_READ WORLD_EXECUTE)
endfunction()
set(CARD_DIR "/mnt/sd" CACHE STRING "Where the GP2X mounts the SD card, whose top folders the library looks in")
write_launcher(${STAGE_DIR}/djvu320.gpe "${MENU_DIR}" "${MENU_PROGRAM}" "${CARD_DIR}")

set(GP2X_TEST_MENU_DIR "" CACHE PATH
    "Folder of the stand-in menu program (gp2xmenu) that the device test build leaves to")
if(NOT GP2X_TEST_MENU_DIR)
  # Leaving to the menu must never reach a real one from a test.
  set(testMenuDir /nonexistent-test-menu)
else()
  set(testMenuDir ${GP2X_TEST_MENU_DIR})
endif()
set(testStage ${CMAKE_BINARY_DIR}/device-test-stage)
file(MAKE_DIRECTORY ${testStage}/.tools/catalog/en)

add_executable(djvu320_device_test app/main.cpp)
target_link_libraries(djvu320_device_test PRIVATE app)
target_device_files(djvu320_device_test test)
if(GP2X_SYSTEM)
  gp2x_program(djvu320_device_test READER TICKS)
endif()
target_menu_program(djvu320_device_test "${testMenuDir}" "${testMenuDir}/gp2xmenu")
set_target_properties(djvu320_device_test PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${testStage} OUTPUT_NAME djvu320)

# Its card is the folder "card" beside the launcher, which a test makes.
write_launcher(${testStage}/djvu320.gpe "${testMenuDir}" "${testMenuDir}/gp2xmenu" card)

# The library screen the same way: its display and buttons are the files.
add_executable(shelf_device_test shelf/shelf_main.cpp shelf/shelf_screen.cpp)
target_link_libraries(shelf_device_test PRIVATE shelf_parts desktop_window platform SDL::SDL)
target_device_files(shelf_device_test test)
if(GP2X_SYSTEM)
  gp2x_program(shelf_device_test)
endif()
set_target_properties(shelf_device_test PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${testStage} OUTPUT_NAME shelf)

# Its tools are the device test build's too (tools/CMakeLists.txt); everything
# else is the staged file itself.
set(shared splash.bmp digits.bmp .tools/catalog/languages.xml .tools/catalog/en/messages.xml)
set(linkCommands "")
foreach(file IN LISTS shared)
  list(APPEND linkCommands COMMAND ${CMAKE_COMMAND} -E create_symlink ${STAGE_DIR}/${file} ${testStage}/${file})
endforeach()
add_custom_target(device_test_stage ALL ${linkCommands}
  DEPENDS djvu320_device_test shelf_device_test ddjvu_device_test djvudump_device_test tool_catalog pictures
  COMMENT "Laying out the device test stage"
  VERBATIM)

include(${PROJECT_SOURCE_DIR}/cmake/emulated_programs.cmake)
emulated_stage(DEVICE_TEST_STAGE ${testStage} DEPENDS device_test_stage)
