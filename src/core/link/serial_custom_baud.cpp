// Baud rates outside the termios constants go through the kernel's termios2
// call with BOTHER. Kept apart because <asm/termbits.h> clashes with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>

namespace nlt::detail {

bool SetCustomBaudRate(int fd, uint32_t baudRate) {
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) return false;
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = baudRate;
    tio.c_ospeed = baudRate;
    if (ioctl(fd, TCSETS2, &tio) != 0) return false;
    // Drivers round to what the hardware can do; refuse a rate far from the one asked.
    if (ioctl(fd, TCGETS2, &tio) != 0) return false;
    uint64_t got = tio.c_ospeed;
    uint64_t want = baudRate;
    return got * 100 >= want * 97 && got * 100 <= want * 103;
}

}  // namespace nlt::detail
