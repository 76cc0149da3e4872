#include "display/desktop_window.h"

// The GP2X's display is the picture: nothing is scaled, named, followed or
// shown over it.

void DesktopWindow::chooseDriver()
{
}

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

void DesktopWindow::keepKeys(SDL_Surface*)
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

bool DesktopWindow::takes(const SDL_Event&)
{
    return false;
}

bool DesktopWindow::switchFullScreen(bool)
{
    return true;
}

void DesktopWindow::remember()
{
}
