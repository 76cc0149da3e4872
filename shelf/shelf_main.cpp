// The library screen: lists the DjVu documents of the folders it is given
// (and of a list of books read before), newest read first, and prints the
// one chosen. The launchers run it from the stage folder and start the
// reader on what it prints. It reads the files the reader keeps beside a
// book and writes nothing anywhere.
//
//   shelf [--recent FILE] FOLDER...   exit 0 with the chosen path and "\n"
//                                     on standard output; 3 when left
//                                     without choosing
//   shelf --say TEXT                  shows TEXT for at least 2 s, then
//                                     until a key or 10 s more; exit 0
//
// Either exits 1 with one line on standard error when there is no screen
// to open, and 2 with the usage on a command line it cannot read.

#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "assets/raster.h"
#include "display/screen_geometry.h"
#include "platform/key_buttons.h"
#include "shelf/book_search.h"
#include "shelf/list_cursor.h"
#include "shelf/shelf_book.h"
#include "shelf/shelf_buttons.h"
#include "shelf/shelf_picture.h"
#include "shelf/shelf_screen.h"

namespace {

constexpr int kChosen = 0;
constexpr int kShown = 0; // --say
constexpr int kNoScreen = 1;
constexpr int kUsage = 2;
constexpr int kLeft = 3;

constexpr const char* kUsageText = "usage: shelf [--recent FILE] FOLDER...\n       shelf --say TEXT\n";
constexpr int32_t kSayAtLeastMs = 2000;
constexpr int32_t kSayAtMostMoreMs = 10000;

// The foot line names the keys this build has: a desktop's, or the
// device's buttons when the key map is empty.
std::string listFooter(bool empty)
{
    return keyLine(keyMap().count > 0, empty);
}

std::string workingFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
}

int noScreen(const ShelfScreen& screen)
{
    fprintf(stderr, "shelf: cannot open the screen: %s\n", screen.error.c_str());
    return kNoScreen;
}

int say(const std::string& text)
{
    ShelfScreen screen;
    if (!screen.open(""))
        return noScreen(screen);
    Raster raster(kScreenWidth, kScreenHeight, shelf_colours::kBackground);
    drawSentence(raster, "djvu320", text, "");
    screen.show(raster);
    // Presses in the first two seconds are passed over, so a key still
    // held from the reader does not take the reason away unread.
    const Uint32 start = SDL_GetTicks();
    for (;;) {
        const Uint32 elapsed = SDL_GetTicks() - start;
        if (elapsed >= static_cast<Uint32>(kSayAtLeastMs + kSayAtMostMoreMs))
            break;
        const bool early = elapsed < static_cast<Uint32>(kSayAtLeastMs);
        const int32_t wait = static_cast<int32_t>((early ? kSayAtLeastMs : kSayAtLeastMs + kSayAtMostMoreMs) - elapsed);
        const int32_t press = screen.nextPress(wait);
        if (press == ShelfScreen::kClosed || press == ShelfScreen::kWindowFailed)
            break;
        if (press != ShelfScreen::kNoPress && !early)
            break;
    }
    screen.close();
    return kShown;
}

int list(const std::vector<std::string>& folders, const std::string& recentList)
{
    const std::string here = workingFolder();
    std::vector<std::string> looked;
    for (const std::string& folder : folders)
        looked.push_back(absolutePath(folder, here));

    ShelfScreen screen;
    if (!screen.open(kShelfTitle))
        return noScreen(screen);
    // A card of many books takes the device a while to read: say so meanwhile.
    Raster raster(kScreenWidth, kScreenHeight, shelf_colours::kBackground);
    drawSentence(raster, kShelfTitle, searchingText(looked), "");
    screen.show(raster);

    std::vector<ShelfBook> books;
    for (const std::string& path : collectDocuments(folders, recentList, here))
        books.push_back(readShelfBook(path));
    orderShelf(&books);
    ListCursor cursor{0, static_cast<int32_t>(books.size()), kShelfRowsPerScreen};
    const std::string emptyText = emptyShelfText(looked, !recentList.empty());

    int status = kLeft;
    for (bool shown = false;;) {
        if (!shown) {
            if (books.empty())
                drawSentence(raster, kShelfTitle, emptyText, listFooter(true));
            else
                drawShelf(raster, kShelfTitle, books, cursor, listFooter(false));
            screen.show(raster);
            shown = true;
        }
        const int32_t press = screen.nextPress(-1);
        if (press == ShelfScreen::kWindowFailed) {
            fprintf(stderr, "shelf: cannot open the screen: %s\n", screen.error.c_str());
            status = kNoScreen;
            break;
        }
        if (press == ShelfScreen::kClosed)
            break;
        if (press < 0)
            continue;
        const int32_t before = cursor.row;
        const ShelfOutcome outcome = pressShelfButton(&cursor, press);
        if (outcome == ShelfOutcome::Leave)
            break;
        if (outcome == ShelfOutcome::Choose) {
            printf("%s\n", books[static_cast<size_t>(cursor.row)].path.c_str());
            fflush(stdout);
            status = kChosen;
            break;
        }
        shown = cursor.row == before;
    }
    screen.close();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--say") == 0)
        return say(argv[2]);
    std::string recentList;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--recent") == 0 && i + 1 < argc && recentList.empty()) {
            recentList = argv[++i];
        } else if (strcmp(argv[i], "--") == 0) {
            folders.insert(folders.end(), argv + i + 1, argv + argc);
            break;
        } else if (argv[i][0] == '-' || argv[i][0] == '\0') {
            fputs(kUsageText, stderr);
            return kUsage;
        } else {
            folders.push_back(argv[i]);
        }
    }
    if (folders.empty() && recentList.empty()) {
        fputs(kUsageText, stderr);
        return kUsage;
    }
    return list(folders, recentList);
}
