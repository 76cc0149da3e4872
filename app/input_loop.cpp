#include "app/app_context.h"
#include "app/button_table.h"
#include "app/messages.h"
#include "display/screen.h"
#include "display/screen_geometry.h"
#include "platform/key_buttons.h"
#include "viewer/page_picker.h"
#include "viewer/page_view.h"

void Screen::toggleFineScroll()
{
    if (fineScroll != 0) {
        fineScroll = 0;
        vStep = kCoarseVerticalStep;
        hStep = kCoarseHorizontalStep;
    } else {
        fineScroll = 1;
        vStep = kFineStep;
        hStep = kFineStep;
    }
}

namespace {
// Reads the screen's step at the moment of the press, so a switch of fine scrolling takes effect
// with the next press.
int32_t stepValue(Step step)
{
    switch (step) {
    case Step::Vertical:
        return g_screen->vStep;
    case Step::Horizontal:
        return g_screen->hStep;
    case Step::CoarseVertical:
        return kCoarseVerticalStep;
    case Step::None:
        break;
    }
    return 0;
}
} // namespace

void pressButton(int32_t button)
{
    Binding binding = bindingForButton(button);
    // Select, A and numbers past the table have a null handler, which must not be called.
    if (binding.handler != nullptr)
        (g_app->*binding.handler)(stepValue(binding.step));
}

// A key of the picker's own (platform/key_buttons.h) as the presses that
// would do the same: Up or Down while each brings the digit under the
// cursor nearer the key's, then the cursor's presses. Nothing in a page.
void typePickerKey(SDLKey key)
{
    const PickerKey* row = pickerKeyFor(key);
    if (row == nullptr || g_app->mode != Picker)
        return;
    constexpr int32_t kUp = 0, kDown = 4;
    for (int32_t now = g_picker->digitAt(g_picker->cursor); row->digit >= 0 && now != row->digit;) {
        pressButton(now < row->digit ? kUp : kDown);
        const int32_t after = g_picker->digitAt(g_picker->cursor);
        if (after == now)
            break; // the page range stops it
        now = after;
    }
    for (int32_t i = 0; i < row->cursorPresses; ++i)
        pressButton(row->cursorButton);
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
        if (!followWindow(event))
            continue;
        translateKeyPress(&event, SDL_GetModState());
        if (event.type == SDL_KEYDOWN)
            typePickerKey(event.key.keysym.sym);
        else if (event.type == SDL_JOYBUTTONDOWN)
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

void AppContext::onPageBack(int32_t step)
{
    // In picker mode the && stops before scrollUp, so the page stays put behind the digits. In
    // page mode a false from scrollUp turns the page.
    if (mode == Page && !g_view->scrollUp(step))
        g_view->show(kShowPrevious);
}

void AppContext::onPageForward(int32_t step)
{
    if (mode == Page && !g_view->scrollDown(step))
        g_view->show(kShowNext);
}

void AppContext::onToggleMode(int32_t)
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

void AppContext::onCancelPicker(int32_t)
{
    if (mode != Picker)
        return;
    mode = Page;
    // The picker's value is not read here, so edited digits are dropped.
    g_view->show(kShowCurrent);
}

void AppContext::onFineScroll(int32_t)
{
    g_screen->toggleFineScroll();
}

void AppContext::onZoomIn(int32_t)
{
    if (mode == Page)
        g_view->zoomIn();
}

void AppContext::onZoomOut(int32_t)
{
    if (mode == Page)
        g_view->zoomOut();
}

void AppContext::onQuit(int32_t)
{
    g_app->leaveWith<kQuit>();
}
