/*
 * Imitates the device with plain files. The register window is a shared mapping of "mem", so a
 * write here is seen by another process that maps the same file, while the framebuffer's state is
 * written to and read back from its files. A thread flips the sync bit from construction until
 * holdSyncFlag() or the destructor stops it. It touches the sync register alone, so button changes
 * made by the test do not collide with it.
 */
#include "tests/gp2x/device_board.h"

#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

#include "display/screen_geometry.h"
#include "tests/support/test_support.h"

namespace {

// The hardware's addresses and bits are written out here, not taken from the
// reader's own tables, so that a session checks those tables too.
constexpr off_t kRegisterBlock = 0xC0000000;
constexpr size_t kRegisterWindow = 0x10000;
constexpr size_t kSyncRegister = 0x1182;
constexpr uint16_t kSyncFlag = 0x10;
// A display controller's sync comes 60 times a second; faster here, so that
// waiting for it costs the emulated reader little.
constexpr useconds_t kSyncHalfPeriod = 500;

// The offset is in bytes and is halved to index the 16-bit registers.
struct ButtonBit {
    size_t registerOffset;
    int bit;
};

// The GP2X's buttons by joystick number: where each one's bit lies.
const ButtonBit kButtonBits[] = {
    {0x1198, 0},  {0x1198, 1},  {0x1198, 2},  {0x1198, 3},  {0x1198, 4},  {0x1198, 5},
    {0x1198, 6},  {0x1198, 7},  {0x1184, 8},  {0x1184, 9},  {0x1184, 10}, {0x1184, 11},
    {0x1184, 12}, {0x1184, 13}, {0x1184, 14}, {0x1184, 15}, {0x1186, 7},  {0x1186, 6},
};
// Each register used in the table above has to be listed here too: a fresh file reads as zeros,
// which would mean that its buttons are held.
const size_t kButtonRegisters[] = {0x1184, 0x1186, 0x1198};

void fail(const std::string& what)
{
    throw std::runtime_error("device board: " + what);
}

} // namespace

DeviceBoard::DeviceBoard(const std::string& folder) : folder(folder)
{
    const std::string mem = folder + "/mem";
    memoryFd = open(mem.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    // The file has to reach the end of the register window, 0xC0000000 + 0x10000 bytes, before it
    // is mapped: touching mapped pages beyond the end of a file raises SIGBUS.
    if (memoryFd < 0 || ftruncate(memoryFd, kRegisterBlock + static_cast<off_t>(kRegisterWindow)) != 0)
        fail("cannot make " + mem);
    void* window = mmap(nullptr, kRegisterWindow, PROT_READ | PROT_WRITE, MAP_SHARED, memoryFd,
                        kRegisterBlock);
    if (window == MAP_FAILED)
        fail("cannot map " + mem);
    registers = static_cast<volatile uint16_t*>(window);
    // The buttons are active low, so all bits set means that none is held.
    for (size_t offset : kButtonRegisters)
        registers[offset / 2] = 0xFFFF;
    setFramebuffer(Framebuffer{});

    syncRunning = true;
    // The thread starts last, when registers is valid and nothing after it can throw: destroying a
    // thread that is still joinable would end the program.
    sync = std::thread([this] {
        volatile uint16_t* flag = registers + kSyncRegister / 2;
        while (syncRunning) {
            *flag = static_cast<uint16_t>(*flag ^ kSyncFlag);
            // One flip every 500 microseconds makes a full cycle of about a millisecond.
            usleep(kSyncHalfPeriod);
        }
    });
}

DeviceBoard::~DeviceBoard()
{
    // The thread has to be joined before the mapping goes, or its next flip would write to
    // unmapped memory.
    stopSync();
    if (registers != nullptr)
        munmap(const_cast<uint16_t*>(registers), kRegisterWindow);
    if (memoryFd >= 0)
        close(memoryFd);
}

void DeviceBoard::stopSync()
{
    syncRunning = false;
    // After a first join the thread is no longer joinable, so the destructor can call this again
    // after holdSyncFlag().
    if (sync.joinable())
        sync.join();
}

void DeviceBoard::holdSyncFlag(bool high)
{
    // With the thread still running, the level set below would be flipped again at once. Nothing
    // restarts the toggling afterwards.
    stopSync();
    volatile uint16_t* flag = registers + kSyncRegister / 2;
    *flag = static_cast<uint16_t>(high ? (*flag | kSyncFlag) : (*flag & ~kSyncFlag));
}

void DeviceBoard::setFramebuffer(const Framebuffer& f)
{
    const int virtualWidth = f.virtualWidth != 0 ? f.virtualWidth : f.width;
    const int virtualHeight = f.virtualHeight != 0 ? f.virtualHeight : f.height;
    // With the defaults a row takes 320 * 16 / 8 = 640 bytes, and the file 640 * 240 = 153600.
    const int lineLength = f.lineLength != 0 ? f.lineLength : virtualWidth * f.bitsPerPixel / 8;
    writeFile(folder + "/fb0", std::string(static_cast<size_t>(lineLength) * virtualHeight, '\0'));
    writeFile(folder + "/fb0.var", std::to_string(f.width) + " " + std::to_string(f.height) + " " +
                                       std::to_string(virtualWidth) + " " +
                                       std::to_string(virtualHeight) + " " + std::to_string(f.xoffset) +
                                       " " + std::to_string(f.yoffset) + " " +
                                       std::to_string(f.bitsPerPixel) + "\n");
    writeFile(folder + "/fb0.fix", std::to_string(lineLength) + "\n");
    // One refused request per line; an empty file refuses nothing.
    writeFile(folder + "/fb0.refuses",
              std::string(f.refusesPan ? "pan\n" : "") + (f.refusesMode ? "mode\n" : ""));
}

void DeviceBoard::removeFramebuffer()
{
    unlink((folder + "/fb0").c_str());
}

void DeviceBoard::removeRegisterMemory()
{
    // Only the name goes: the mapping held here stays valid, so the sync thread and the button
    // calls go on working.
    unlink((folder + "/mem").c_str());
}

volatile uint16_t* DeviceBoard::buttonRegister(int button, uint16_t* bit) const
{
    // The button must be 0 to 17. Button 8, for example, gives register 0x1184 and the mask 0x100.
    const ButtonBit& row = kButtonBits[button];
    *bit = static_cast<uint16_t>(1u << row.bit);
    return registers + row.registerOffset / 2;
}

void DeviceBoard::hold(int button)
{
    uint16_t bit = 0;
    volatile uint16_t* value = buttonRegister(button, &bit);
    *value = static_cast<uint16_t>(*value & ~bit);
}

void DeviceBoard::release(int button)
{
    uint16_t bit = 0;
    volatile uint16_t* value = buttonRegister(button, &bit);
    *value = static_cast<uint16_t>(*value | bit);
}

void DeviceBoard::press(int button, double seconds)
{
    hold(button);
    usleep(static_cast<useconds_t>(seconds * 1e6));
    release(button);
}

ScreenPicture DeviceBoard::screen() const
{
    // The state is read back from the files, not remembered from setFramebuffer(), so changes the
    // reader made to it count.
    std::istringstream var(readFile(folder + "/fb0.var"));
    int width = 0, height = 0, virtualWidth = 0, virtualHeight = 0, xoffset = 0, yoffset = 0, bits = 0;
    var >> width >> height >> virtualWidth >> virtualHeight >> xoffset >> yoffset >> bits;
    if (!var || bits != 16 || width < kScreenWidth || height < kScreenHeight)
        fail("the framebuffer shows no 320 x 240 x 16 picture");
    const size_t lineLength = std::stoul(readFile(folder + "/fb0.fix"));
    ScreenPicture picture(kScreenWidth, kScreenHeight);
    const std::string bytes = readFile(folder + "/fb0");
    // Two bytes per pixel: a yoffset of 240 with rows of 640 bytes starts the picture at byte
    // 153600.
    const size_t start = static_cast<size_t>(yoffset) * lineLength + static_cast<size_t>(xoffset) * 2;
    // The last row needs only its 640 visible bytes, not a whole line length.
    if (bytes.size() < start + (kScreenHeight - 1) * lineLength + kScreenWidth * 2)
        fail("the framebuffer file is too short");
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const size_t at = start + static_cast<size_t>(y) * lineLength + static_cast<size_t>(x) * 2;
            // Pixels are stored low byte first: 0x1F, 0xF8 gives 0xF81F. Without the casts to
            // uint8_t a byte from 0x80 up could be sign-extended and spoil the other half.
            picture.pixels[static_cast<size_t>(y) * kScreenWidth + x] = static_cast<uint16_t>(
                static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
        }
    }
    return picture;
}
