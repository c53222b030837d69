#include "excel/calc/socket_connection.h"

#include "excel/calc/office_pipe.h"

#include <com/sun/star/io/IOException.hpp>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace excel::calc {

SocketConnection::SocketConnection(int fd, std::string description)
    : fd_(fd), description_(std::move(description)) {}

SocketConnection::~SocketConnection() {
    ::close(fd_);
}

void SocketConnection::breakOff() {
    ended_ = true;
    // Wakes every thread that waits on the socket; the descriptor itself stays until the end.
    ::shutdown(fd_, SHUT_RDWR);
}

bool SocketConnection::ready(short events) {
    for (;;) {
        if (ended_) return false;
        const int64_t deadline = deadline_;
        int timeout = -1;
        if (deadline != 0) {
            timeout = static_cast<int>(std::max<int64_t>(0, deadline - steadyMs()));
            if (timeout == 0) {
                breakOff();
                return false;
            }
        }
        pollfd p{fd_, events, 0};
        const int r = ::poll(&p, 1, timeout);
        if (r > 0) return true; // ready, or ended: the read or write that follows tells
        if (r < 0 && errno != EINTR) return false;
        // Timed out: the deadline is looked at again (it may have been lifted meanwhile).
    }
}

sal_Int32 SocketConnection::read(css::uno::Sequence<sal_Int8>& bytes, sal_Int32 count) {
    if (bytes.getLength() != count) bytes.realloc(count);
    sal_Int32 got = 0;
    while (got < count) {
        const ssize_t n = ::recv(fd_, bytes.getArray() + got, static_cast<size_t>(count - got), 0);
        if (n > 0) {
            got += static_cast<sal_Int32>(n);
            continue;
        }
        if (n < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && ready(POLLIN))))
            continue;
        break; // the end of the input, or of the connection
    }
    // Fewer bytes than asked for: the bridge ends the connection.
    if (got < count) bytes.realloc(got);
    return got;
}

void SocketConnection::write(const css::uno::Sequence<sal_Int8>& bytes) {
    const auto* data = bytes.getConstArray();
    size_t done = 0;
    const auto size = static_cast<size_t>(bytes.getLength());
    while (done < size) {
        const ssize_t n = ::send(fd_, data + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && ready(POLLOUT))))
            continue;
        throw css::io::IOException("The connection to the office ended");
    }
}

rtl::OUString SocketConnection::getDescription() {
    return fromUtf8(description_);
}

} // namespace excel::calc
