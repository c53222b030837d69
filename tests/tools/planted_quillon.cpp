// A libquillon.so planted in the folder the program is started from: loaded, its constructor
// leaves the file "planted-library-ran" in the current folder. The program must never load it.
#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void leaveMark() {
    const int fd = ::open("planted-library-ran", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}
