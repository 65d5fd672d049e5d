// Loaded into a process (LD_PRELOAD) in place of the C library's flock(): a
// file system whose locks do not work, as a network home whose lock service
// is down, where every flock() fails with ENOLCK.
#include <cerrno>

extern "C" int flock(int, int)
{
    errno = ENOLCK;
    return -1;
}
