#include "display/desktop_window.h"

// The GP2X's display is the picture: nothing is scaled, named or followed.

void DesktopWindow::measure()
{
}

SDL_Surface* DesktopWindow::open(SDL_Surface* mode)
{
    window = mode;
    picture = mode;
    scale = 1;
    return mode;
}

void DesktopWindow::name(const char*)
{
}

void DesktopWindow::update()
{
    SDL_UpdateRect(picture, 0, 0, 0, 0);
}

bool DesktopWindow::follow(const SDL_Event&)
{
    return true;
}
