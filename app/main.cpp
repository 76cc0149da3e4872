// djvu320: a full-screen DjVu reader for the GP2X's 320 x 240 display.
//
// Start-up creates five objects, each reachable only through its global:
// the context g_app (log, register window, mode), before the arguments are
// looked at; then in runApp the screen g_screen, the document g_document,
// the page picker g_picker and the page view g_view. The first page is
// shown and the screen's input loop runs until the process is replaced by
// the system menu program. Every failure on the way writes its line of the
// message table and leaves in one call, g_app->leaveWith (app/app_context.h).
// The README's "Where things live" follows one button press through the code.

#include <cstdlib>

#include "app/app_context.h"
#include "platform/menu_program.h"

int main(int argc, char** argv)
{
    keepStartDescriptorsFromPrograms();
    auto* app = new AppContext;
    app->init();
    g_app = app;
    g_app->runApp(argc, argv);
    exit(0);
}
