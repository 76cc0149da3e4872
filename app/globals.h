#pragma once

// The five objects that live for the whole run. Each is created once with
// `new` by the start-up sequence, which sets its pointer right after the
// object's construction; none is changed or cleared afterwards. No object
// holds a pointer to another: they reach each other only through these.

struct AppContext;
struct Screen;
struct Document;
struct PagePicker;
struct PageView;

extern AppContext* g_app;
extern Screen* g_screen;
extern Document* g_document;
extern PagePicker* g_picker;
extern PageView* g_view;
