/*
 * Returns two paths that macros fix at compile time.
 */
#include "platform/menu_program.h"

const char* menuDirectory()
{
    return DJVU320_MENU_DIR;
}

const char* menuProgram()
{
    return DJVU320_MENU_PROGRAM;
}
