#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "bench/record_text.h"
#include "format/encoding.h"

namespace bench {
namespace {

constexpr std::size_t kShortInput = 4096;
constexpr std::size_t kLongInput = 65536;
constexpr std::size_t kShortPerLong = kLongInput / kShortInput;

using Input = std::string (*)(std::size_t);

struct EncodedInput {
  explicit EncodedInput(std::string text)
      : plain(std::move(text)), stored(format::EncodedSize(plain.data(), plain.size())) {}
  void Encode() {
    benchmark::DoNotOptimize(format::Encode(plain.data(), plain.size(), stored.data()));
    benchmark::ClobberMemory();
  }
  std::string plain;
  std::vector<char> stored;
};

template <Input input>
void RunEncode(benchmark::State& state) {
  EncodedInput encoded(input(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) encoded.Encode();
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// One long input and then as many short ones as make the same length, in
// turn, so that both meet the same state of a busy machine. The counter
// "growth" is the time of one long encoding over that of one short one: 16
// where the cost is linear in length.
template <Input input>
void RunEncodeGrowth(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  EncodedInput shortInput(input(kShortInput));
  EncodedInput longInput(input(kLongInput));
  Clock::duration shortTime{};
  Clock::duration longTime{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    longInput.Encode();
    const Clock::time_point middle = Clock::now();
    for (std::size_t i = 0; i < kShortPerLong; ++i) shortInput.Encode();
    shortTime += Clock::now() - middle;
    longTime += middle - start;
  }
  state.counters["growth"] = static_cast<double>(kShortPerLong) *
                             static_cast<double>(longTime.count()) /
                             static_cast<double>(shortTime.count());
}

template <Input input>
void AddEncodeCases(const std::string& inputName) {
  for (const std::size_t size : {kShortInput, kLongInput}) {
    benchmark::RegisterBenchmark(("Encode/" + inputName).c_str(), RunEncode<input>)
        ->Arg(static_cast<std::int64_t>(size))
        ->ComputeStatistics("min", Fastest);
  }
  benchmark::RegisterBenchmark(("Encode-growth/" + inputName).c_str(), RunEncodeGrowth<input>)
      ->Arg(static_cast<std::int64_t>(kLongInput));
}

}  // namespace

void RegisterEncodeCases() {
  AddEncodeCases<RecordText>("text");
  AddEncodeCases<AllByteValues>("all-bytes");
}

}  // namespace bench
