/*
 * Builds the viewer's objects in order of dependence and can take them down again. The picker
 * needs the document's page count, and the view needs the screen's size and the document's saved
 * position, so both come after those two. Redrawing picks the picker or the page by the context's
 * mode.
 */
#include <cstdlib>

#include "app/app_context.h"
#include "display/screen.h"
#include "document/document.h"
#include "viewer/page_picker.h"
#include "viewer/page_view.h"

void AppContext::runApp(int argc, char** argv)
{
    if (argc <= 1)
        exit(0);
    startReader(argv[1]);
    g_screen->runInputLoop();
}

void AppContext::startReader(const char* documentPath)
{
    auto* screen = new Screen;
    screen->open();
    g_screen = screen;
    g_screen->nameWindow(documentPath);

    g_document = new Document(documentPath);

    auto* picker = new PagePicker;
    picker->init(0, g_document->pageCount());
    g_picker = picker;

    auto* view = new PageView;
    view->init(g_screen->width(), g_screen->height(), g_document->savedPage(),
               g_document->savedSubsample(), g_document->savedX(), g_document->savedY());
    g_view = view;

    // Runs last because show ends in a redraw, which goes through g_screen.
    g_view->show(g_document->savedPage());
}

void AppContext::redraw()
{
    if (mode == Picker)
        g_screen->drawPicker();
    else
        g_screen->showCurrentSegment();
}

void AppContext::release()
{
    unmapRegisters();
    if (logFile != nullptr) {
        fclose(logFile);
        // Cleared so that a later writeLog skips the file instead of writing to a closed one.
        logFile = nullptr;
    }
    delete g_picker;
    g_picker = nullptr;
    // Unlike delete, a method call needs a non-null pointer, hence the check.
    if (g_document != nullptr) {
        g_document->release();
        delete g_document;
    }
    g_document = nullptr;
    if (g_screen != nullptr) {
        g_screen->release();
        delete g_screen;
    }
    g_screen = nullptr;
    if (g_view != nullptr) {
        g_view->release();
        delete g_view;
    }
    g_view = nullptr;
}
