#include "app/app_context.h"
#include "app/button_table.h"
#include "app/messages.h"
#include "display/screen.h"
#include "platform/key_buttons.h"
#include "viewer/page_picker.h"
#include "viewer/page_view.h"

namespace {
// L and R scroll by a coarse step before they turn the page, fine scrolling or not.
constexpr int32_t kPageTurnStep = 230;
} // namespace

void Screen::toggleFineScroll()
{
    if (fineScroll != 0) {
        fineScroll = 0;
        vStep = 230;
        hStep = 310;
    } else {
        fineScroll = 1;
        vStep = 10;
        hStep = 10;
    }
}

void pressButton(int32_t button)
{
    switch (actionForButton(button)) {
    case ButtonAction::Nothing:
        break;
    case ButtonAction::Up:
        g_app->onUp(g_screen->vStep);
        break;
    case ButtonAction::Down:
        g_app->onDown(g_screen->vStep);
        break;
    case ButtonAction::Left:
        g_app->onLeft(g_screen->hStep);
        break;
    case ButtonAction::Right:
        g_app->onRight(g_screen->hStep);
        break;
    case ButtonAction::Quit:
        g_app->onQuit();
        break;
    case ButtonAction::PageBack:
        g_app->onPageBack();
        break;
    case ButtonAction::PageForward:
        g_app->onPageForward();
        break;
    case ButtonAction::ToggleMode:
        g_app->onToggleMode();
        break;
    case ButtonAction::CancelPicker:
        g_app->onCancelPicker();
        break;
    case ButtonAction::FineScroll:
        g_screen->toggleFineScroll();
        break;
    case ButtonAction::ZoomIn:
        g_app->onZoomIn();
        break;
    case ButtonAction::ZoomOut:
        g_app->onZoomOut();
        break;
    }
}

void Screen::runInputLoop()
{
    bool quit = false;
    while (!quit) {
        SDL_Event event;
        // A failing wait would fail again at once: leave as on a quit event
        // rather than spin.
        if (SDL_WaitEvent(&event) == 0)
            break;
        translateKeyPress(&event);
        if (event.type == SDL_JOYBUTTONDOWN)
            pressButton(event.jbutton.button);
        else if (event.type == SDL_QUIT)
            quit = true;
    }
    g_app->leaveToMenu();
}

void AppContext::onUp(int32_t step)
{
    if (mode == Picker)
        g_picker->digitUp();
    else
        g_view->scrollUp(step);
}

void AppContext::onDown(int32_t step)
{
    if (mode == Picker)
        g_picker->digitDown();
    else
        g_view->scrollDown(step);
}

void AppContext::onLeft(int32_t step)
{
    if (mode == Picker)
        g_picker->cursorLeft();
    else
        g_view->scrollLeft(step);
}

void AppContext::onRight(int32_t step)
{
    if (mode == Picker)
        g_picker->cursorRight();
    else
        g_view->scrollRight(step);
}

void AppContext::onPageBack()
{
    if (mode == Page && !g_view->scrollUp(kPageTurnStep))
        g_view->show(kShowPrevious);
}

void AppContext::onPageForward()
{
    if (mode == Page && !g_view->scrollDown(kPageTurnStep))
        g_view->show(kShowNext);
}

void AppContext::onToggleMode()
{
    if (mode == Page) {
        mode = Picker;
        g_picker->set(g_view->page);
        g_screen->drawPicker();
    } else {
        // Page first: show ends in a redraw, which draws by the mode.
        mode = Page;
        g_view->show(g_picker->value());
    }
}

void AppContext::onCancelPicker()
{
    if (mode != Picker)
        return;
    mode = Page;
    g_view->show(kShowCurrent);
}

void AppContext::onZoomIn()
{
    if (mode == Page)
        g_view->zoomIn();
}

void AppContext::onZoomOut()
{
    if (mode == Page)
        g_view->zoomOut();
}

void AppContext::onQuit()
{
    g_app->writeLog("%s", messageFormat(kQuit));
    g_app->leaveToMenu();
}
