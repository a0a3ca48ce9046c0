// The six-bit codec beside its references in the same run: the plain one-byte-at-a-time table
// codec (the literal algorithm) and memcpy. Bytes per second count the plain bytes in every
// case; compare the fast and plain rows of the same size.
#include "LiteralSixBit.h"
#include "SixBitCodec.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Encoder = void (*)(const unsigned char*, char*, uint32_t, int32_t*);
using Decoder = void (*)(const char*, unsigned char*, uint32_t, int32_t*);

// 4 MiB, the largest size and the only one memcpy runs at.
constexpr int64_t kLarge = 4 * 1024 * 1024;

std::vector<unsigned char> randomBytes(int64_t size) {
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    // Seed 1 makes every run and every codec see the same bytes for a given size.
    std::mt19937 random(1);
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(random());
    return bytes;
}

void encode(benchmark::State& state, Encoder encoder) {
    const auto size = static_cast<uint32_t>(state.range(0));
    const std::vector<unsigned char> in = randomBytes(size);
    // The output buffer is sized once, outside the timed loop, so only the encoding itself is
    // timed; the length written each pass is not checked.
    std::vector<char> out(Encoded6BitLength(size));
    for (auto _ : state) {
        int32_t length = 0;
        encoder(in.data(), out.data(), size, &length);
        // These keep the output writes from being dropped as unused.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void decode(benchmark::State& state, Decoder decoder) {
    const auto size = static_cast<uint32_t>(state.range(0));
    const std::vector<unsigned char> plain = randomBytes(size);
    std::vector<char> text(Encoded6BitLength(size));
    int32_t textLength = 0;
    // The text is made once by the fast encoder, so both decoders read exactly the same input.
    Encode6BitBuf(plain.data(), text.data(), size, &textLength);
    std::vector<unsigned char> out(size);
    for (auto _ : state) {
        int32_t length = 0;
        // The decoder is given the encoded length, not the plain size.
        decoder(text.data(), out.data(), static_cast<uint32_t>(textLength), &length);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counted in plain bytes, like the encoders, so encode and decode rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void Encode(benchmark::State& state) {
    encode(state, Encode6BitBuf);
}
void EncodePlain(benchmark::State& state) {
    encode(state, testsupport::literalEncode6Bit);
}
void Decode(benchmark::State& state) {
    decode(state, Decode6BitBuf);
}
void DecodePlain(benchmark::State& state) {
    decode(state, testsupport::literalDecode6Bit);
}

void Memcpy(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    const std::vector<unsigned char> in = randomBytes(state.range(0));
    std::vector<unsigned char> out(size);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), size);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// 36 is the frame header; 16 to 400 bytes are the bodies of ordinary frames.
void Sizes(benchmark::internal::Benchmark* benchmark) {
    // Sizes run in the listed order, so the 36-byte header comes before 16.
    for (int64_t size : {int64_t{36}, int64_t{16}, int64_t{100}, int64_t{400}, kLarge})
        benchmark->Arg(size);
}

} // namespace

// Each codec variant runs all five sizes from Sizes; memcpy runs only at kLarge.
BENCHMARK(Encode)->Apply(Sizes);
BENCHMARK(EncodePlain)->Apply(Sizes);
BENCHMARK(Decode)->Apply(Sizes);
BENCHMARK(DecodePlain)->Apply(Sizes);
BENCHMARK(Memcpy)->Arg(kLarge);
