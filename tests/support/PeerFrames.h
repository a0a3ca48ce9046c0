#pragma once

// Frames of the game server protocol as a peer writes and reads them: the 36-byte header
// encoded to 48 characters with the client's codec, then the body as it goes on the wire.
#include "netMessageHeader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A frame as a peer describes it; the body goes on the wire as given.
struct Frame {
    int32_t msgId = 0;
    int32_t param1 = 0;
    int32_t param2 = 0;
    int32_t param3 = 0;
    int32_t param4 = 0;
    int32_t recog = 0;
    int32_t compressFlag = 0;
    std::string body;
    int32_t seqNo = 0;
};

// A frame of msgId with its body as it goes on the wire, compressed or not.
Frame frame(int32_t msgId, std::string body = {}, int32_t compressFlag = 0);

// The 48 header characters and the body, with dataLen the body's length.
std::string encodeFrame(const Frame& frame);
// The same with any dataLen, for frames that announce more than they carry.
std::string encodeFrame(const Frame& frame, uint32_t dataLen);
std::string encode6Bit(const std::string& bytes);
std::string decode6Bit(const std::string& text);
std::string compress(const std::string& bytes);

// Splits a received stream into frames (header decoded, body as sent); a trailing partial
// frame is left out.
struct SentFrame {
    netMessageHeader header;
    std::string body;
};
std::vector<SentFrame> decodeFrames(const std::string& stream);
// The same, telling how many bytes of the stream the whole frames took.
std::vector<SentFrame> decodeFrames(const std::string& stream, size_t* consumed);

} // namespace testsupport
