#include "GamePeer.h"

#include "SixBitCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace nettest {

namespace {

constexpr int kWaitMilliseconds = 5000;

int listenOnLoopback(uint16_t* port, int receiveBuffer = 0) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int reuse = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (receiveBuffer > 0)
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0)
        ADD_FAILURE() << "cannot listen on loopback";
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return listener;
}

bool waitReadable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, kWaitMilliseconds) > 0;
}

} // namespace

std::string encode6Bit(const std::string& bytes) {
    std::string text(Encoded6BitLength(static_cast<uint32_t>(bytes.size())), '\0');
    int32_t length = 0;
    Encode6BitBuf(reinterpret_cast<const unsigned char*>(bytes.data()), text.data(),
                  static_cast<uint32_t>(bytes.size()), &length);
    return text;
}

std::string decode6Bit(const std::string& text) {
    std::string bytes(Decoded6BitCapacity(static_cast<uint32_t>(text.size())), '\0');
    int32_t length = 0;
    Decode6BitBuf(text.data(), reinterpret_cast<unsigned char*>(bytes.data()),
                  static_cast<uint32_t>(text.size()), &length);
    bytes.resize(static_cast<size_t>(length));
    return bytes;
}

std::string compress(const std::string& bytes) {
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::string packed(length, '\0');
    ::compress(reinterpret_cast<Bytef*>(packed.data()), &length,
               reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()));
    packed.resize(length);
    return packed;
}

Frame frame(int32_t msgId, std::string body, int32_t compressFlag) {
    Frame made;
    made.msgId = msgId;
    made.body = std::move(body);
    made.compressFlag = compressFlag;
    return made;
}

std::string encodeFrame(const Frame& frame) {
    return encodeFrame(frame, static_cast<uint32_t>(frame.body.size()));
}

std::string encodeFrame(const Frame& frame, uint32_t dataLen) {
    const netMessageHeader header{frame.recog,        frame.msgId,  frame.param1,
                                  frame.param2,       frame.param3, frame.param4,
                                  frame.compressFlag, dataLen,      frame.seqNo};
    return encode6Bit(std::string(reinterpret_cast<const char*>(&header), sizeof header)) +
           frame.body;
}

std::vector<SentFrame> decodeFrames(const std::string& stream) {
    std::vector<SentFrame> frames;
    size_t at = 0;
    while (stream.size() - at >= 48) {
        const std::string bytes = decode6Bit(stream.substr(at, 48));
        SentFrame frame{};
        std::memcpy(&frame.header, bytes.data(), std::min(bytes.size(), sizeof frame.header));
        if (stream.size() - at - 48 < frame.header.dataLen)
            break;
        frame.body = stream.substr(at + 48, frame.header.dataLen);
        frames.push_back(frame);
        at += 48 + frame.header.dataLen;
    }
    return frames;
}

GamePeer::GamePeer(int receiveBuffer) : _listener(listenOnLoopback(&_port, receiveBuffer)) {}

GamePeer::~GamePeer() {
    close();
    ::close(_listener);
}

void GamePeer::accept() {
    close();
    if (!waitReadable(_listener)) {
        ADD_FAILURE() << "no client connected";
        return;
    }
    _connection = ::accept(_listener, nullptr, nullptr);
}

void GamePeer::send(const std::string& bytes) {
    if (sendWhileOpen(bytes) < bytes.size()) {
        ADD_FAILURE() << "peer send failed";
        return;
    }
    // Everything is acknowledged once the client's kernel holds it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int unacknowledged = 1;
    while (::ioctl(_connection, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

size_t GamePeer::sendWhileOpen(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t result =
            ::send(_connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (result <= 0)
            break;
        sent += static_cast<size_t>(result);
    }
    return sent;
}

std::string GamePeer::receive(size_t count) {
    std::string bytes;
    char chunk[65536];
    while (bytes.size() < count && waitReadable(_connection)) {
        const ssize_t result =
            ::recv(_connection, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
        if (result <= 0)
            break;
        bytes.append(chunk, static_cast<size_t>(result));
    }
    return bytes;
}

std::string GamePeer::receiveAvailable() {
    std::string bytes;
    char chunk[65536];
    ssize_t result;
    while ((result = ::recv(_connection, chunk, sizeof chunk, MSG_DONTWAIT)) > 0)
        bytes.append(chunk, static_cast<size_t>(result));
    return bytes;
}

bool GamePeer::waitForClientClose() {
    char chunk[4096];
    while (waitReadable(_connection)) {
        if (::recv(_connection, chunk, sizeof chunk, 0) <= 0)
            return true;
    }
    return false;
}

void GamePeer::close() {
    if (_connection >= 0)
        ::close(_connection);
    _connection = -1;
}

uint16_t closedPort() {
    uint16_t port = 0;
    ::close(listenOnLoopback(&port));
    return port;
}

} // namespace nettest
