#include "SixBitCodec.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kSize = 4 * 1024 * 1024;

std::vector<unsigned char> randomBytes() {
    std::vector<unsigned char> bytes(kSize);
    std::mt19937 random(1);
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(random());
    return bytes;
}

// Bytes per second are those of the 4 MiB of plain bytes in every case.
void Encode4MiB(benchmark::State& state) {
    const std::vector<unsigned char> in = randomBytes();
    std::vector<char> out(Encoded6BitLength(kSize));
    for (auto _ : state) {
        int32_t length = 0;
        Encode6BitBuf(in.data(), out.data(), kSize, &length);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void Decode4MiB(benchmark::State& state) {
    const std::vector<unsigned char> plain = randomBytes();
    std::vector<char> text(Encoded6BitLength(kSize));
    int32_t textLength = 0;
    Encode6BitBuf(plain.data(), text.data(), kSize, &textLength);
    std::vector<unsigned char> out(kSize);
    for (auto _ : state) {
        int32_t length = 0;
        Decode6BitBuf(text.data(), out.data(), static_cast<uint32_t>(textLength), &length);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void Memcpy4MiB(benchmark::State& state) {
    const std::vector<unsigned char> in = randomBytes();
    std::vector<unsigned char> out(kSize);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), kSize);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

} // namespace

BENCHMARK(Encode4MiB);
BENCHMARK(Decode4MiB);
BENCHMARK(Memcpy4MiB);
