#pragma once

#include "netMessage.h"
#include "netMessageHandler.h"
#include "netRecvBuffer.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class netClientHolder;
class netClientSocket;
class netMessageWatcher;
class netModuleSwitches;

// One connection to the game server: framing, the receive buffer, the per-frame Tick that
// receives, parses and dispatches frames, the heartbeat, the receive time-out and the local
// notices, and the table of handlers by message id.
class netClient {
public:
    static constexpr uint32_t kHeaderCharacters = 48;
    static constexpr uint32_t kHeartbeatMsgId = 60000;
    static constexpr uint32_t kRawBodyMsgId = 3;
    static constexpr uint32_t kNotConnectedMsgId = 0x1FFFFFFE;
    static constexpr uint32_t kFrameErrorMsgId = 0x2FFFFFFE;
    static constexpr uint32_t kSendFrameSize = 4096;
    static constexpr uint32_t kMaxSendBody = kSendFrameSize - kHeaderCharacters;
    // Inflated and decoded body bytes that one Tick handles at most; the frames behind wait for
    // the next Tick, in order.
    static constexpr uint64_t kTickBudget = 16u << 20;

    // ParseFrame results; the last three reach the scripts in the frame-error notice.
    static constexpr int32_t kFrameHandled = 1;
    static constexpr int32_t kFrameShort = -1;
    static constexpr int32_t kFrameIncomplete = -2;
    static constexpr int32_t kFrameBadHeader = -4;
    static constexpr int32_t kFrameTooLarge = -5;
    static constexpr int32_t kFrameBadCompression = -6;

    // SendNetMessage when the body does not fit the send frame.
    static constexpr int32_t kSendBodyTooLong = -2;

    netClient();
    ~netClient();
    netClient(const netClient&) = delete;
    netClient& operator=(const netClient&) = delete;

    // The switches that every client reads (none: all read 0), those who keep clients the
    // scripts may free, and those who hand dispatched messages on. All are handed down once by
    // their owners and never taken back.
    static void SetModuleSwitches(const netModuleSwitches* switches);
    static void AddHolder(netClientHolder* holder);
    static void AddMessageWatcher(netMessageWatcher* watcher);

    // Ends the scripts' use of the client: no holder reaches it any more. Inside one of its own
    // Ticks the connection closes at once and the client is deleted when that Tick returns;
    // otherwise it is deleted now.
    static void Free(netClient* client);

    // 1, or -1 to -4 (see netClientSocket::Connect). An open connection is closed first.
    int32_t Connect(const char* host, uint16_t port);
    // Closes the connection and empties the receive buffer; clocks and send counter restart.
    void Disconnect();
    bool IsConnected() const;
    int32_t GetClientSocketError() const;

    // Stamps and sends one frame: the bytes sent, -1 when not connected, kSendBodyTooLong
    // when the body does not fit the send frame.
    int32_t SendNetMessage(const netMessage& message);
    // A header-only frame with param4 = msgTypeSData.
    int32_t SendNetMessage(uint32_t msgId, int32_t param1, int32_t param2, int32_t param3,
                           int32_t recog);

    // The per-frame step: receive once, parse and dispatch every complete frame, keep alive.
    void Tick();

    // Handler changes take effect at the start of the next dispatch; the client does not own
    // the handlers.
    void AddMessageHandler(uint32_t msgId, netMessageHandler* handler);
    void RemoveMessageHandler(uint32_t msgId, netMessageHandler* handler);
    void CleanAllMessageHandler();
    // -3 when no handler took the id, the first positive handler result, else the last one.
    int32_t DispatchMessage(netMessage& message);

    int32_t GetNetServerKey() const { return serverKey; }
    void SetNetServerKey(int32_t key) { serverKey = key; }
    int32_t GetNetMessageTypeSData() const { return msgTypeSData; }
    void SetNetMessageTypeSData(int32_t type) { msgTypeSData = type; }

private:
    using HandlerEntry = std::pair<uint32_t, netMessageHandler*>;

    void TickConnected();
    // Closes the connection because the stream cannot be followed, and tells the scripts.
    void AbandonStream();
    // Parses and dispatches the complete frames in the buffer, within the Tick's budget.
    void ParseFrames();
    // kFrameHandled or a negative frame code; adds the body bytes it inflated and decoded to
    // *spent.
    int32_t ParseFrame(netMessage& message, uint64_t* spent);
    // Moves the body source into the message; kFrameHandled or a negative frame code.
    int32_t TakeBody(netMessage& message, const unsigned char* source, uint32_t length,
                     uint64_t* spent);
    void CheckHeartbeat();
    void GiveNotice(uint32_t msgId, int32_t code);
    void ApplyPendingHandlerChanges();
    void Detach();

    std::unique_ptr<netClientSocket> socket;
    netRecvBuffer recvBuffer;
    // The last parse loop ended on the budget with bytes left: the next Tick parses them before
    // it receives anything more.
    bool backlog = false;
    std::multimap<uint32_t, netMessageHandler*> handlers;
    std::vector<HandlerEntry> pendingRemovals;
    std::vector<HandlerEntry> pendingAdditions;
    int32_t serverKey = 0;
    int32_t msgTypeSData = -1;
    int32_t lastRecvLen = 0;
    int64_t lastBeatTime = 0;
    int64_t lastDataTime = 0;
    int32_t sendSeq = 0;

    // Handlers of the message being dispatched, one list per nesting level, so that handler
    // changes made while they run cannot disturb the walk.
    std::deque<std::vector<netMessageHandler*>> dispatchWalks;
    size_t dispatchDepth = 0;
    int tickDepth = 0;
    bool freePending = false;
};
