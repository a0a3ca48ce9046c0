#pragma once

// Windows Sockets as the client uses them, over POSIX sockets. The socket calls that POSIX
// already has with the same shape (socket, connect, shutdown, setsockopt, gethostbyname) are
// POSIX's own; send and recv take the Windows argument types and never raise SIGPIPE.
#include <synchapi.h>
#include <windows.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

using SOCKET = int;
using u_long = unsigned long;
using WSAEVENT = HANDLE;
using WSAPOLLFD = pollfd;

constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;
constexpr int SD_BOTH = SHUT_RDWR;

#define WSA_INVALID_EVENT nullptr
#define FD_CLOSE 0x20

#define WSAEINTR 10004
#define WSAEWOULDBLOCK 10035
#define WSAECONNRESET 10054
#define WSAVERNOTSUPPORTED 10092

#ifndef MAKEWORD
#define MAKEWORD(low, high)                                                                        \
    static_cast<WORD>((static_cast<BYTE>(low)) | (static_cast<WORD>(static_cast<BYTE>(high)) << 8))
#endif

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

// 0 on success; the layer offers versions 1.1 to 2.2. Like Windows, it counts the start-ups
// that no WSACleanup has matched yet.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
// The error of the calling thread's last failed socket call, as a Windows Sockets code.
int WSAGetLastError();

int closesocket(SOCKET s);
// Only FIONBIO (non-zero *argp: non-blocking).
int ioctlsocket(SOCKET s, long command, u_long* argp);

// Waits up to timeoutMilliseconds (-1: for ever) for the events asked of the sockets; the
// number of sockets with events, 0 on a time-out, SOCKET_ERROR on failure.
int WSAPoll(WSAPOLLFD* sockets, unsigned long count, int timeoutMilliseconds);

int send(SOCKET s, const char* buffer, int length, int flags);
int recv(SOCKET s, char* buffer, int length, int flags);

// Event objects for network events; only FD_CLOSE is reported. WaitForSingleObject on such an
// event tells whether the peer has closed the connection (all its data read) or reset it.
WSAEVENT WSACreateEvent();
int WSAEventSelect(SOCKET s, WSAEVENT event, long networkEvents);
BOOL WSACloseEvent(WSAEVENT event);

namespace win32 {
// The start-ups that no WSACleanup has matched yet.
int wsaStartupCount();
} // namespace win32
