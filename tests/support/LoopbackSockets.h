#pragma once

// Socket steps that the loopback peers of the tests and of the example share.
#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// Listens on 127.0.0.1 at a free port and gives that port; -1 when it cannot. A receiveBuffer
// above 0 makes the kernel keep only about that many unread bytes of each connection.
int listenOnLoopback(uint16_t* port, int backlog, int receiveBuffer = 0);

// Writes the bytes until all are written or the other side has closed; the number written.
size_t sendAll(int connection, const std::string& bytes);

} // namespace testsupport
