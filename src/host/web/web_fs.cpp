// The page's file system (emscripten's MEMFS) has no hard links. The file
// layer links a finished temporary file to its final name where it cannot
// rename without replacing; here a link is a copy under the new name, made
// only when that name is free, which leaves the same files behind.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

extern "C" int link(const char* from, const char* to) {
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    const int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int e = errno;
        close(in);
        errno = e;
        return -1;
    }
    char buf[16384];
    ssize_t n;
    while ((n = read(in, buf, sizeof buf)) > 0) {
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                const int e = errno;
                close(in);
                close(out);
                unlink(to);
                errno = e;
                return -1;
            }
            done += w;
        }
    }
    const int read_errno = n < 0 ? errno : 0;
    close(in);
    if (close(out) != 0 || read_errno) {
        const int e = read_errno ? read_errno : errno;
        unlink(to);
        errno = e;
        return -1;
    }
    return 0;
}
