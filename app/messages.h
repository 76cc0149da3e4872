#pragma once

// Every line the viewer writes to the log, in one table. `leaves` tells
// whether the writer leaves to the menu right after the line: such a line is
// written only by AppContext::leaveWith, every other one only by
// AppContext::log, and each checks the column when it is compiled.

enum MessageId {
    kSelectedMode,
    kCouldNotInitializeSdl,
    kCouldNotSetVideoMode,
    kCouldNotLoadBitmap,
    kBlitSurfaceError,
    kCouldNotLoadImageFromData,
    kCouldNotFindFile,
    kRunning,
    kFailedToRunCommand,
    kCouldNotGetPageCount,
    kCouldNotGetPageDimensions,
    kDocumentSummary,
    kPiping,
    kUnableToAllocateSegment,
    kFailedToReadSegment,
    kQuit,
    kMessageCount,
};

struct Message {
    MessageId id;
    const char* format;
    bool leaves;
};

inline constexpr Message kMessages[] = {
    {kSelectedMode, "Selected mode %d x %d", false},
    {kCouldNotInitializeSdl, "Could not initialize SDL: %s", true},
    {kCouldNotSetVideoMode, "Could not set %d x %d x 16 video mode: %s", true},
    {kCouldNotLoadBitmap, "Could not load %s: %s\n", true},
    {kBlitSurfaceError, "BlitSurface error: %s", true},
    {kCouldNotLoadImageFromData, "Could not load image from data: %s", true},
    {kCouldNotFindFile, "Could not find file \"%s\"", true},
    {kRunning, "Running: %s", false},
    {kFailedToRunCommand, "Failed to run command.", true},
    {kCouldNotGetPageCount, "Could not get djvu page count.", true},
    {kCouldNotGetPageDimensions, "Could not get all page dimensions.", true},
    {kDocumentSummary, "document=%s, pageCount=%d, savedPageNo=%d\n", false},
    {kPiping, "Piping: %s", false},
    {kUnableToAllocateSegment, "Unable to allocate buffer for page segment.", true},
    {kFailedToReadSegment, "Failed to read page segment into buffer.", true},
    {kQuit, "quit", true},
};

static_assert(sizeof(kMessages) / sizeof(kMessages[0]) == kMessageCount);

constexpr bool rowsStandInIdOrder()
{
    for (int i = 0; i < kMessageCount; ++i)
        if (kMessages[i].id != i)
            return false;
    return true;
}
static_assert(rowsStandInIdOrder(), "a message table row out of MessageId order");

// The format of a message; rows stand in MessageId order.
constexpr const char* messageFormat(MessageId id)
{
    return kMessages[id].format;
}
