// Shared helpers for the benchmarks.
#include "BenchSupport.h"
#include "ZYRHostKit.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>

#include "ZYRStd.h"

namespace zyrbench {

namespace {

// Prints as the console reporter does and keeps the best real time of each benchmark.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Colour escapes are used only when standard output is a terminal, so output piped to a file
    // or another program stays plain text.
    RecordingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Only per-iteration runs are kept, so the mean, median and stddev rows that
            // repetitions add are skipped; errored runs and runs with zero iterations are dropped,
            // which also keeps the division below from dividing by zero.
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            // For example, 0.5 s of real time over 16384 iterations gives about 30.5 ns per
            // iteration.
            const double perIteration =
                run.real_accumulated_time / static_cast<double>(run.iterations);
            // The first repetition inserts its time, and each later one replaces it only when
            // faster, so the map ends with the minimum over all repetitions.
            auto [it, inserted] = best_.try_emplace(ratioKey(run), perIteration);
            if (!inserted && perIteration < it->second)
                it->second = perIteration;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The printed name without the run settings, so that repetitions share one entry.
    static std::string ratioKey(const Run& run) {
        // Only the min_time, min_warmup_time and repetitions parts are cleared, so parts such as
        // "/iterations:2" or "/real_time" stay in the key and a RatioPair must spell them out.
        benchmark::BenchmarkName name = run.run_name;
        name.min_time.clear();
        name.min_warmup_time.clear();
        name.repetitions.clear();
        return name.str();
    }

    const double* bestTime(const std::string& name) const {
        const auto it = best_.find(name);
        // The pointer goes into the std::map, whose elements do not move on later inserts, so it
        // stays valid for as long as the reporter lives.
        return it == best_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, double> best_; // seconds per iteration, by benchmark name
};

std::map<std::string, double>& measures() {
    // A function-local static is built on first use, so setMeasure works whenever it is called,
    // including before runWithRatios.
    static std::map<std::string, double> figures;
    return figures;
}

const double* figure(const RecordingReporter& reporter, const std::string& name) {
    // A benchmark's measured time takes precedence over a setMeasure figure stored under the same
    // name.
    if (const double* time = reporter.bestTime(name))
        return time;
    const auto it = measures().find(name);
    return it == measures().end() ? nullptr : &it->second;
}

} // namespace

void setMeasure(const std::string& name, double value) {
    measures()[name] = value;
}

void installFront() {
    ZYRStd::tZYRMemMgr host = ZYRHostKit::crtMemMgr();
    ZYRStd::ZYRStdInit_ZYRMemMgrSet(&host);
}

int runWithRatios(int argc, char** argv, const std::vector<RatioPair>& ratios) {
    installFront();

    // Flags given on the command line come later and so still win over this default.
    std::vector<char*> args(argv, argv + argc);
    // Static storage gives a writable flag that lives for the whole program, since
    // benchmark::Initialize receives pointers into args.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    // With argc 0 there is no program name to step over, so the flag goes first.
    args.insert(args.begin() + (argc > 0 ? 1 : 0), interleave);
    int count = static_cast<int>(args.size());
    // The trailing null follows the argv convention, while count still excludes it.
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    // Initialize removes the flags it recognises and lowers count, so anything left beyond the
    // program name is an unknown flag and the run stops with status 1.
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The reporter's table is flushed first, so the RATIO lines print after it.
    std::fflush(stdout);
    for (const RatioPair& ratio : ratios) {
        const double* ours = figure(reporter, ratio.ours);
        const double* peer = figure(reporter, ratio.peer);
        if (!ours || !peer || *peer <= 0 || ratio.oursOps <= 0 || ratio.peerOps <= 0) {
            std::fprintf(stderr, "RATIO %s: no result for %s or %s\n", ratio.name.c_str(),
                         ratio.ours.c_str(), ratio.peer.c_str());
            continue;
        }
        // For example, 30 ns for ours and 60 ns for peer, each with one op, prints 0.500; with ops
        // of 1000000 and 1000 the times are compared per line or per entry.
        std::printf("RATIO %s ours_over_peer=%.3f\n", ratio.name.c_str(),
                    (*ours / ratio.oursOps) / (*peer / ratio.peerOps));
    }
    std::fflush(stdout);
    // Missing ratios are reported only on stderr and still return 0.
    return 0;
}

} // namespace zyrbench
