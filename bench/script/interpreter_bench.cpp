// The script interpreter against Lua 5.4 running the same loop in the same run: a WHILE loop of 10^6
// iterations with arithmetic and the JUMP back to its head, in files of 100, 5,000 and 50,000
// statements (the loop sits after the rest of the file, so its labels are found past it); and one
// global read and written in a table of 10, 1,000 and 10,000 globals.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/debug_output.h"
#include "script/script_state.h"
#include "script/variable_table.h"

namespace {

constexpr int kIterations = 1000000;

const char kLoop[] =
    ":LOOP\n"
    "%I := 0\n"
    "%S := 0\n"
    "WHILE %I < 1000000 {\n"
    "  %S := (%S + %I * 3) MOD 1000\n"
    "  %I += 1\n"
    "}\n";

// The loop after a block of statements the run jumps over.
std::string LoopScript(int statements) {
  std::string s = "JUMP LOOP\n";
  int count = 1 + 2 + 3 + 6;  // the jump, the loop's label, its assignments and its lowering
  for (int i = 0; count < statements; ++i, ++count)
    s += "%P" + std::to_string(i % 100) + " := " + std::to_string(i) + "\n";
  return s + kLoop;
}

// The same loop in Lua 5.4, timed inside the interpreter so that its start-up is not counted.
double LuaLoopSeconds() {
  static const double seconds = [] {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "veldran_bench_loop.lua";
    std::ofstream(path) << "local t0 = os.clock()\n"
                           "I = 0\nS = 0\n"
                           "while I < 1000000 do\n"
                           "  S = (S + I * 3) % 1000\n"
                           "  I = I + 1\n"
                           "end\n"
                           "io.write(string.format('%.9f', os.clock() - t0))\n";
    std::string command = "lua5.4 '" + path.string() + "'";
    double best = 0;
    for (int run = 0; run < 3; ++run) {
      std::FILE* pipe = popen(command.c_str(), "r");
      if (!pipe) return 0.0;
      double value = 0;
      if (std::fscanf(pipe, "%lf", &value) != 1) value = 0;
      pclose(pipe);
      if (run == 0 || value < best) best = value;
    }
    std::filesystem::remove(path);
    return best;
  }();
  return seconds;
}

void BM_LuaWhileLoop(benchmark::State& state) {
  for (auto _ : state) {
    double seconds = LuaLoopSeconds();
    if (seconds <= 0) {
      state.SkipWithError("lua5.4 did not run");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["iterations/s"] = benchmark::Counter(kIterations / LuaLoopSeconds());
}
BENCHMARK(BM_LuaWhileLoop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScriptWhileLoop(benchmark::State& state) {
  platform::DebugCapture quiet;
  ScriptStateGroup group;
  std::string source = LoopScript(static_cast<int>(state.range(0)));
  group.Compile(source.c_str(), "bench.txt");
  group.runNesting = 1;  // keep the process-wide run state of a top-level start out of the timing
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    group.Run(nullptr);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += seconds;
    state.SetIterationTime(seconds);
  }
  Variable* s = group.locals.Find(kVarNumber, "S");
  if (!s || group.locals.Find(kVarNumber, "I")->number != kIterations)
    state.SkipWithError("the loop did not run");
  double perRun = total / static_cast<double>(state.iterations());
  state.counters["statements"] = static_cast<double>(group.count);
  state.counters["iterations/s"] = benchmark::Counter(kIterations / perRun);
  if (double lua = LuaLoopSeconds(); lua > 0) state.counters["x_lua_time"] = perRun / lua;
}
BENCHMARK(BM_ScriptWhileLoop)
    ->Arg(100)
    ->Arg(5000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One statement that reads and writes a global, in a table of n globals; the global read is the
// last one made, the worst place for a walk through the table.
void BM_GlobalReadWrite(benchmark::State& state) {
  platform::DebugCapture quiet;
  g_globalVariables.Clear();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n - 1; ++i) g_globalVariables.SetNumber(("@G" + std::to_string(i)).c_str(), i);
  g_globalVariables.SetNumber("@TARGET", 0);
  ScriptStateGroup group;
  group.Compile("%@TARGET := %@TARGET + 1\n", "bench.txt");
  auto* statement = static_cast<ScriptState*>(group.head);
  for (auto _ : state) benchmark::DoNotOptimize(statement->Execute());
  if (g_globalVariables.Find(kVarNumber, "@TARGET")->number != static_cast<int32_t>(state.iterations()))
    state.SkipWithError("the statement did not run");
  state.counters["globals"] = n;
  g_globalVariables.Clear();
}
BENCHMARK(BM_GlobalReadWrite)->Arg(10)->Arg(1000)->Arg(10000);

// The same with the table operations alone: find the variable, then set it.
void BM_GlobalTableFindAndSet(benchmark::State& state) {
  g_globalVariables.Clear();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n - 1; ++i) g_globalVariables.SetNumber(("@G" + std::to_string(i)).c_str(), i);
  g_globalVariables.SetNumber("@TARGET", 0);
  int32_t value = 0;
  for (auto _ : state) {
    value = g_globalVariables.Find(kVarNumber, "@TARGET")->number + 1;
    benchmark::DoNotOptimize(g_globalVariables.SetNumber("@TARGET", value));
  }
  state.counters["globals"] = n;
  g_globalVariables.Clear();
}
BENCHMARK(BM_GlobalTableFindAndSet)->Arg(10)->Arg(1000)->Arg(10000);

}  // namespace
BENCHMARK_MAIN();
