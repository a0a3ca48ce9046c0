/*
 * Builds and parses game-protocol frames as a test peer. Each header is packed into
 * netMessageHeader, six-bit encoded with the client's codec and followed by the raw body.
 * decodeFrames reverses this for whole frames only.
 */
#include "PeerFrames.h"

#include "SixBitCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace testsupport {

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
    // Capacity is an upper bound, so the buffer is trimmed to the length Decode6BitBuf reports.
    bytes.resize(static_cast<size_t>(length));
    return bytes;
}

std::string compress(const std::string& bytes) {
    // compressBound sizes the buffer for the worst case, and compress sets length to the packed
    // size.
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
    // Only the header is encoded; the body follows as given, whatever dataLen says.
    return encode6Bit(std::string(reinterpret_cast<const char*>(&header), sizeof header)) +
           frame.body;
}

std::vector<SentFrame> decodeFrames(const std::string& stream) {
    size_t consumed = 0;
    return decodeFrames(stream, &consumed);
}

std::vector<SentFrame> decodeFrames(const std::string& stream, size_t* consumed) {
    std::vector<SentFrame> frames;
    size_t at = 0;
    // Each header takes 48 characters, and a body that hasn't fully arrived stops the loop.
    // Example: a header announcing 10 bytes, those 10 bytes and 20 more characters give one frame
    // and consumed 58.
    while (stream.size() - at >= 48) {
        const std::string bytes = decode6Bit(stream.substr(at, 48));
        SentFrame frame{};
        // The min guards against a decoded header shorter than the struct.
        std::memcpy(&frame.header, bytes.data(), std::min(bytes.size(), sizeof frame.header));
        if (stream.size() - at - 48 < frame.header.dataLen)
            break;
        frame.body = stream.substr(at + 48, frame.header.dataLen);
        frames.push_back(frame);
        at += 48 + frame.header.dataLen;
    }
    *consumed = at;
    return frames;
}

} // namespace testsupport
