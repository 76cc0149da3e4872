#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "tests/support/screen_picture.h"

// The GP2X's hardware as the device test build of the reader meets it: in a
// folder, the file "mem" stands for physical memory (the register window at
// 0xC0000000 of a sparse file) and "fb0" for the framebuffer's memory;
// beside it "fb0.var", "fb0.fix" and "fb0.refuses" hold what the
// framebuffer's ioctls answer and refuse (the device test build reads and
// writes them). The board keeps the display sync flag toggling, as the
// display controller does, presses buttons by clearing their bits (active
// low) and reads the display back from where the framebuffer shows it.
struct DeviceBoard {
    // Makes the three files in `folder`: a 320 x 240 x 16 display, all black,
    // and every button up; the sync flag starts toggling.
    explicit DeviceBoard(const std::string& folder);
    ~DeviceBoard();
    DeviceBoard(const DeviceBoard&) = delete;
    DeviceBoard& operator=(const DeviceBoard&) = delete;

    // What the framebuffer reports and allows: the visible size and depth,
    // its memory's size (0: the visible size), where the visible part starts
    // in it, the bytes from one row to the next (0: the memory's width), and
    // which requests its driver refuses.
    struct Framebuffer {
        int width = 320, height = 240, bitsPerPixel = 16;
        int virtualWidth = 0, virtualHeight = 0;
        int xoffset = 0, yoffset = 0;
        int lineLength = 0;
        bool refusesPan = false, refusesMode = false;
    };
    // Gives the framebuffer that state, its memory all black.
    void setFramebuffer(const Framebuffer& framebuffer);
    // Stops the sync flag toggling and holds it high or low, as a display
    // controller that is off or stuck would.
    void holdSyncFlag(bool high);

    // Takes the framebuffer or the register memory away.
    void removeFramebuffer();
    void removeRegisterMemory();

    // Joystick button numbers as the reader's input loop counts them.
    void hold(int button);
    void release(int button);
    // How long a plain press holds its button: many times the reader's
    // 10 ms event poll, so a busy machine does not make it miss one.
    static constexpr double kPressSeconds = 0.25;
    // Holds `button` for `seconds`.
    void press(int button, double seconds = kPressSeconds);

    // The 320 x 240 picture the framebuffer shows now: from its visible
    // part's offset, one line length from row to row.
    ScreenPicture screen() const;

    std::string folder;

private:
    int memoryFd = -1;
    volatile uint16_t* registers = nullptr;
    std::atomic<bool> syncRunning{false};
    std::thread sync;

    void stopSync();
    volatile uint16_t* buttonRegister(int button, uint16_t* bit) const;
};
