// Compile throughput of the script compiler in MB/s of source, on a generated 50,000-line script of
// messages, blocks, assignments and commands with parameters. The reference is one pass that only
// counts the script's line ends, the least any compiler of the text has to do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/debug_output.h"
#include "script/script_state.h"

namespace {

// Cycles through six statement shapes, numbering names with i. The count is tested only between
// shapes, so a result can run a few lines past `lines`. Sixteen rounds of six make 15 * 18 + 20 =
// 290 lines; for 50000 that is 172 such groups (49880 lines) and 120 more, which end exactly at
// 50000.
std::string GenerateScript(int lines) {
  std::string s;
  int written = 0;
  auto line = [&](const std::string& text) {
    s += text;
    s += '\n';
    ++written;
  };
  for (int i = 0; written < lines; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 6) {
      case 0:
        line(":SCENE" + n);
        line("#Message number " + n + ", shown in the window.");
        line("  #A second line of the same message.");
        break;
      case 1:
        line("IF %COUNT >= " + n + " AND $NAME EQ \"hero\" {");
        line("  %COUNT := %COUNT + 1 * 2 - (3 MOD 2)");
        line("} ELSE {");
        line("  $NAME := \"hero\" . ITOA(%COUNT)");
        line("}");
        break;
      case 2:
        line("SPRITE MAKE ID=" + n + " X=[10, 20, 30, 40] FILE=\"sprite" + n + ".png\" LAYER=3");
        line("WINDOW OPEN ID=1 AREA=[0, 320, 640, 160] COLOR=[255, 255, 255]");
        break;
      case 3:
        line("WHILE %I < 10 {");
        line("  %I += 1 ; count up");
        line("  IF FLAG(%I) { BREAK }");
        line("}");
        break;
      case 4:
        // Every SWITCH reserves 65 generated labels, and a file has 65536 of them: keep it rare.
        if ((i / 6) % 16 != 0) {
          line("CALL SUB" + n + " A=1 (B=2 C=\"x\")");
          line("WAIT 30 SKIP=1");
          break;
        }
        // i / 6 is the round, so this branch runs for i = 4, 100, 196 and so on. A 50000-line
        // script gets 173 SWITCHes, which take 173 * 65 = 11245 labels; one in every round would
        // need over 160000.
        line("SWITCH %CHOICE {");
        line("CASE 1: CALL SUB" + n + " A=1 (B=2 C=\"x\")");
        line("DEFAULT: WAIT 30 SKIP=1");
        line("}");
        break;
      default:
        line("SOUND PLAY FILE=\"bgm" + n + ".ogg\" LOOP=1 VOLUME=200");
        line("$S[%I] := SUBSTR($T, 0, 4) . \"/* not a comment */\"");
        break;
    }
  }
  return s;
}

const std::string& Script() {
  // The static is built on the first call and shared by both benchmarks, which fetch it before
  // their timed loops, so neither generation nor the printed line is measured.
  static const std::string script = [] {
    std::string s = GenerateScript(50000);
    std::printf("generated script: 50000 lines, %zu bytes (%.2f MB)\n", s.size(), s.size() / 1e6);
    return s;
  }();
  return script;
}

void BM_CompileScript(benchmark::State& state) {
  const std::string& script = Script();
  platform::SetDebugSink([](std::string_view) {});
  for (auto _ : state) {
    auto group = std::make_unique<ScriptStateGroup>();
    try {
      // The length counts the terminating NUL that c_str() supplies.
      group->Compile(script.c_str(), script.size() + 1, "bench.txt");
    } catch (const ExceptionHandle& e) {
      // After SkipWithError the loop has to be left by hand; the unique_ptr frees the group on the
      // way out.
      state.SkipWithError(e.Message);
      break;
    }
    benchmark::DoNotOptimize(group->count);
    state.PauseTiming();  // freeing the compiled script is not compiling
    group.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script.size()));
  // Google Benchmark multiplies this counter by the iterations and divides by the measured time: 2
  // MB compiled 50 times in 4 seconds gives 25 MB/s.
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(script.size()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["source_MB"] = static_cast<double>(script.size()) / 1e6;
}
BENCHMARK(BM_CompileScript)->Unit(benchmark::kMillisecond);

void BM_ReferenceLineScan(benchmark::State& state) {
  const std::string& script = Script();
  // DoNotOptimize keeps the otherwise unused count from being removed.
  for (auto _ : state) benchmark::DoNotOptimize(std::count(script.begin(), script.end(), '\n'));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script.size()));
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(script.size()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReferenceLineScan)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
