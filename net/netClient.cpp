/*
 * Drives one game-protocol connection per netClient. Each Tick sends what is unsent, receives into
 * recvBuffer, splits the stream into frames (a six-bit-encoded header, then a body) and dispatches
 * each frame to the handlers of its id. Changes to the handler table are queued and applied when a
 * dispatch starts. The holder and watcher lists are process-wide. tickDepth and freePending let a
 * handler free its client in the middle of a Tick.
 */
#include "netClient.h"

#include "CCConsole.h"
#include "SixBitCodec.h"
#include "netClientHolder.h"
#include "netClientSocket.h"
#include "netMessageWatcher.h"
#include "netModuleSwitches.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kHeaderBytes = sizeof(netMessageHeader);
constexpr int64_t kHeartbeatSeconds = 2;
constexpr int64_t kReceiveTimeoutSeconds = 7;

// Frames are assembled here, header characters first; one area serves every client.
char s_sendFrame[netClient::kSendFrameSize];

const netModuleSwitches* s_switches = nullptr;

// These are function-local statics, so a holder or watcher that registers during another file's
// static initialization finds the list already built.
std::vector<netClientHolder*>& holders() {
    static std::vector<netClientHolder*> registered;
    return registered;
}

std::vector<netMessageWatcher*>& watchers() {
    static std::vector<netMessageWatcher*> registered;
    return registered;
}

// The handlers are done with a message that the client made for them.
void messageGone(netMessage& message) {
    for (netMessageWatcher* watcher : watchers())
        watcher->MessageGone(&message);
}

bool switchOn(int index) {
    return s_switches != nullptr && s_switches->GetModulesSwitch(index) != 0;
}

int64_t now() {
    return _time64(nullptr);
}

// Whether a body announced by this header can end up in a message's body area: the bytes
// themselves for message id 3, the decoded text otherwise, and at most one pool block of
// inflated output for a compressed body.
bool announcedBodyFits(const netMessageHeader& header) {
    if (header.compressFlag != 0)
        return header.dataLen <= compressBound(netMessagePool::kBlockSize);
    if (static_cast<uint32_t>(header.msgId) == netClient::kRawBodyMsgId)
        return header.dataLen <= netMessage::kBodyArea;
    return Decoded6BitCapacity(header.dataLen) <= netMessage::kBodyArea;
}

// The longest frame that announcedBodyFits lets through. Unparsed bytes beyond it (behind a
// header that does not decode, say) can only come from a peer that does not speak the protocol.
uint32_t largestLegalFrame() {
    // This is the largest m with floor(3m/4) <= kBodyArea. With a body area of 6,
    // Encoded6BitLength(7) is 10, so m is 9: nine characters decode to 6 bytes, while ten would
    // give 7.
    const uint32_t longestText = Encoded6BitLength(netMessage::kBodyArea + 1) - 1;
    const auto longestStream = static_cast<uint32_t>(compressBound(netMessagePool::kBlockSize));
    return netClient::kHeaderCharacters +
           std::max({longestText, longestStream, netMessage::kBodyArea});
}

} // namespace

// The buffer starts large enough to hold the longest frame that announcedBodyFits accepts beyond
// kEmptyOffset, with one kGrowthStep to spare.
netClient::netClient()
    : socket(std::make_unique<netClientSocket>()),
      recvBuffer(std::max(netRecvBuffer::kInitialSize, netRecvBuffer::kEmptyOffset +
                                                           largestLegalFrame() +
                                                           netRecvBuffer::kGrowthStep)) {}

netClient::~netClient() {
    Detach();
}

void netClient::SetModuleSwitches(const netModuleSwitches* switches) {
    s_switches = switches;
}

void netClient::AddHolder(netClientHolder* holder) {
    holders().push_back(holder);
}

void netClient::AddMessageWatcher(netMessageWatcher* watcher) {
    watchers().push_back(watcher);
}

void netClient::Detach() {
    for (netClientHolder* holder : holders())
        holder->ForgetNetClient(this);
}

void netClient::Free(netClient* client) {
    client->Detach();
    // Disconnecting stops all further I/O; Tick deletes the object once tickDepth is back to zero.
    if (client->tickDepth > 0) {
        // A handler of the client's own Tick: the Tick still runs on this object.
        client->Disconnect();
        client->freePending = true;
        return;
    }
    delete client;
}

int32_t netClient::Connect(const char* host, uint16_t port) {
    if (socket->IsConnected())
        socket->Close();
    return socket->Connect(host, port);
}

void netClient::Disconnect() {
    socket->Close();
    recvBuffer.Clear();
    // The timers go back to zero, which CheckHeartbeat reads as unset, and sequence numbers
    // restart at 0 for the next connection.
    backlog = false;
    lastBeatTime = 0;
    lastDataTime = 0;
    sendSeq = 0;
}

bool netClient::IsConnected() const {
    return socket->IsConnected();
}

int32_t netClient::GetClientSocketError() const {
    return socket->GetClientSocketError();
}

int32_t netClient::SendNetMessage(const netMessage& message) {
    // Checked first, so an over-long body neither touches the shared frame area nor takes a
    // sequence number.
    if (message.bodyLength > kMaxSendBody)
        return kSendBodyTooLong;
    netMessageHeader header = *message.header;
    // The body goes out as given, after the header's characters; only the header is encoded here.
    if (message.bodyLength > 0)
        std::memcpy(s_sendFrame + kHeaderCharacters, message.body, message.bodyLength);
    header.dataLen = message.bodyLength;
    header.seqNo = sendSeq++;
    int32_t encoded = 0;
    Encode6BitBuf(reinterpret_cast<const unsigned char*>(&header), s_sendFrame, kHeaderBytes,
                  &encoded);
    return socket->Send(s_sendFrame, kHeaderCharacters + message.bodyLength);
}

int32_t netClient::SendNetMessage(uint32_t msgId, int32_t param1, int32_t param2, int32_t param3,
                                  int32_t recog) {
    const netMessage message(static_cast<int32_t>(msgId), param1, param2, param3, msgTypeSData,
                             recog);
    return SendNetMessage(message);
}

void netClient::Tick() {
    // The depth tells Free that this object is still in use. When it returns to zero, a pending
    // Free deletes the object here, so nothing after that point may touch a member.
    ++tickDepth;
    if (IsConnected())
        TickConnected();
    else if (switchOn(netModuleSwitches::kNotConnectedNotice))
        GiveNotice(kNotConnectedMsgId, 0);
    --tickDepth;
    if (tickDepth == 0 && freePending)
        delete this;
}

void netClient::TickConnected() {
    socket->SendUnsent();
    // A backlog means the previous parse stopped at the budget, so this Tick parses the bytes
    // already held instead of receiving more.
    if (!backlog) {
        if (!recvBuffer.MakeRoom()) {
            cocos2d::log("netClient fatal error, %u bytes unparsed\n", recvBuffer.UnparsedLength());
            AbandonStream();
            return;
        }
        const int32_t received =
            socket->Receive(recvBuffer.FreeTail(), recvBuffer.FreeTailLength());
        if (received <= 0) {
            // An idle connection costs the receive alone.
            if (received != netClientSocket::kNothingYet && socket->GetClientSocketError() != 0) {
                cocos2d::log("Socket closed unexceptly! len:%d, err:%d \n", received,
                             socket->GetClientSocketError());
                Disconnect();
                if (switchOn(netModuleSwitches::kNotConnectedNotice))
                    GiveNotice(kNotConnectedMsgId, 0);
                return;
            }
            // A lastRecvLen of 0 lets the receive timeout run. lastBeatTime is not refreshed on
            // this path, so an idle link sends a heartbeat every two seconds.
            lastRecvLen = 0;
            CheckHeartbeat();
            return;
        }
        lastRecvLen = received;
        recvBuffer.Commit(static_cast<uint32_t>(received));
    }
    ParseFrames();
    // Refreshed after data, so CheckHeartbeat sends no heartbeat while frames keep arriving.
    lastBeatTime = now();
    CheckHeartbeat();
}

void netClient::AbandonStream() {
    Disconnect();
    GiveNotice(kFrameErrorMsgId, kFrameTooLarge);
}

void netClient::ParseFrames() {
    netMessage message;
    uint64_t spent = 0;
    // Cleared here, and set again only when the byte budget runs out with bytes still unparsed.
    backlog = false;
    while (recvBuffer.UnparsedLength() > 0) {
        // spent adds up inflated and decoded byte counts across frames; once it reaches
        // kTickBudget, the remaining frames wait for the next Tick.
        if (spent >= kTickBudget) {
            backlog = true;
            break;
        }
        // The single message is reused for every frame, so the previous frame's body length must
        // not carry over.
        message.bodyLength = 0;
        const int32_t code = ParseFrame(message, &spent);
        if (code == kFrameTooLarge)
            AbandonStream(); // the stream cannot be followed past such a frame
        else if (code == kFrameBadHeader || code == kFrameBadCompression)
            GiveNotice(kFrameErrorMsgId, code);
        // Any negative code ends the parse. The short and incomplete cases return before anything
        // is consumed, so those bytes stay for a later Tick.
        if (code < 0)
            break;
        if (DispatchMessage(message) < 0)
            cocos2d::log("unsolved net message: %d\n", message.header->msgId);
    }
    // The frames of one parse share the message.
    messageGone(message);
}

int32_t netClient::ParseFrame(netMessage& message, uint64_t* spent) {
    const uint32_t available = recvBuffer.UnparsedLength();
    if (available < kHeaderCharacters)
        return kFrameShort;
    int32_t decoded = 0;
    Decode6BitBuf(recvBuffer.Unparsed(), reinterpret_cast<unsigned char*>(message.header),
                  kHeaderCharacters, &decoded);
    if (decoded != static_cast<int32_t>(kHeaderBytes)) {
        cocos2d::log("netClient fatal error, illegal header len:%d, need len:%d\n", decoded,
                     static_cast<int>(kHeaderBytes));
        return kFrameBadHeader;
    }
    const netMessageHeader& header = *message.header;
    if (!announcedBodyFits(header)) {
        cocos2d::log("netClient fatal error, body too large:%u, msgId:%d\n", header.dataLen,
                     header.msgId);
        return kFrameTooLarge;
    }
    const uint32_t frameLength = kHeaderCharacters + header.dataLen; // cannot wrap: it fits
    if (frameLength > available) {
        // The whole frame's length is passed on and nothing is consumed, so a later parse starts
        // again at this same header.
        recvBuffer.HoldFrame(frameLength);
        return kFrameIncomplete;
    }

    recvBuffer.Consume(kHeaderCharacters);
    const auto* source = reinterpret_cast<const unsigned char*>(recvBuffer.Unparsed());
    const int32_t result = TakeBody(message, source, header.dataLen, spent);
    // The body is consumed even when TakeBody fails, so parsing resumes at the next frame's
    // header.
    recvBuffer.Consume(header.dataLen);
    return result;
}

int32_t netClient::TakeBody(netMessage& message, const unsigned char* source, uint32_t length,
                            uint64_t* spent) {
    const netMessageHeader& header = *message.header;
    netMessagePool* pool = netMessagePool::Inst();
    void* inflated = nullptr;
    if (header.compressFlag != 0) {
        inflated = pool->TakeBlock();
        // Inflated output is limited to one pool block, and the block goes back to the pool on
        // every path.
        uLongf inflatedLength = netMessagePool::kBlockSize;
        const int status =
            uncompress(static_cast<Bytef*>(inflated), &inflatedLength, source, length);
        if (status != Z_OK) {
            cocos2d::log("netClient fatal error:%d, %d uncompress failed!!\n", status,
                         header.msgId);
            pool->GiveBlock(inflated);
            return kFrameBadCompression;
        }
        source = static_cast<const unsigned char*>(inflated);
        length = static_cast<uint32_t>(inflatedLength);
        *spent += length;
    }

    // spent counts inflated and decoded bytes: a body that inflates to 800 characters, which
    // decode to 600 bytes, adds 1400.
    int32_t result = kFrameHandled;
    // Every id except kRawBodyMsgId carries six-bit text, and decoding stops at the first
    // character below "<".
    if (static_cast<uint32_t>(header.msgId) != kRawBodyMsgId) {
        int32_t decoded = 0;
        Decode6BitBuf(reinterpret_cast<const char*>(source), message.body, length, &decoded);
        message.bodyLength = static_cast<uint32_t>(decoded);
    } else if (length <= netMessage::kBodyArea) {
        std::memcpy(message.body, source, length);
        message.bodyLength = length;
    } else {
        // An inflated raw body can be larger than the body area even though its compressed size
        // passed announcedBodyFits; ParseFrames then drops the stream.
        cocos2d::log("netClient fatal error, body too large:%u, msgId:%d\n", length, header.msgId);
        result = kFrameTooLarge;
    }
    *spent += message.bodyLength;
    pool->GiveBlock(inflated);
    return result;
}

void netClient::CheckHeartbeat() {
    const int64_t time = now();
    // A zero time counts as unset, so the first check starts the two-second count instead of
    // sending a heartbeat at once.
    if (lastBeatTime == 0)
        lastBeatTime = time;
    if (time - lastBeatTime >= kHeartbeatSeconds) {
        SendNetMessage(kHeartbeatMsgId, 0, 0, 0, 0);
        lastBeatTime = time;
    }
    if (!switchOn(netModuleSwitches::kReceiveTimeout))
        return;
    // lastDataTime moves on after any receive that got bytes. With last data at second 100, second
    // 107 disconnects; no notice is given here, but the next Tick's not-connected branch gives one
    // if its switch is on.
    if (lastRecvLen > 0 || lastDataTime == 0)
        lastDataTime = now();
    if (time - lastDataTime >= kReceiveTimeoutSeconds && IsConnected())
        Disconnect();
}

void netClient::GiveNotice(uint32_t msgId, int32_t code) {
    // The code travels as the first parameter. The notice is a local, so watchers are told it is
    // gone as soon as dispatch ends.
    netMessage notice(static_cast<int32_t>(msgId), code, 0, 0, 0, 0);
    DispatchMessage(notice);
    messageGone(notice);
}

void netClient::AddMessageHandler(uint32_t msgId, netMessageHandler* handler) {
    // Queued rather than applied: the change takes effect when the next dispatch starts, so a
    // handler can add or remove handlers without disturbing the walk in progress.
    pendingAdditions.emplace_back(msgId, handler);
}

void netClient::RemoveMessageHandler(uint32_t msgId, netMessageHandler* handler) {
    pendingRemovals.emplace_back(msgId, handler);
}

void netClient::CleanAllMessageHandler() {
    handlers.clear();
    pendingRemovals.clear();
    pendingAdditions.clear();
}

void netClient::ApplyPendingHandlerChanges() {
    // All removals run before all additions, whatever order they were queued in; each removal
    // takes out at most one entry, the first of its id that matches.
    for (const HandlerEntry& removal : pendingRemovals) {
        auto range = handlers.equal_range(removal.first);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == removal.second) {
                handlers.erase(it);
                break;
            }
        }
    }
    pendingRemovals.clear();
    for (const HandlerEntry& addition : pendingAdditions)
        handlers.insert(addition); // behind the entries of the same id
    pendingAdditions.clear();
}

int32_t netClient::DispatchMessage(netMessage& message) {
    ApplyPendingHandlerChanges();
    const auto msgId = static_cast<uint32_t>(message.header->msgId);
    if (msgId == kHeartbeatMsgId)
        return 1;
    if (message.header->msgId == -1)
        return -1;

    // There is one walk list per nesting depth, grown on demand and reused, so a dispatch started
    // from a handler fills the next list.
    if (dispatchWalks.size() <= dispatchDepth)
        dispatchWalks.emplace_back();
    std::vector<netMessageHandler*>& walk = dispatchWalks[dispatchDepth];
    walk.clear();
    auto range = handlers.equal_range(msgId);
    for (auto it = range.first; it != range.second; ++it)
        walk.push_back(it->second);

    ++dispatchDepth;
    // result takes each handler's return value until one is positive, then keeps it: returns of
    // -1, 1 and -1 give 1, and with no handlers it stays -3.
    int32_t result = -3;
    for (netMessageHandler* handler : walk) {
        const int32_t handled = handler->HandleNetMessage(&message);
        if (result <= 0)
            result = handled;
    }
    --dispatchDepth;
    return result;
}
