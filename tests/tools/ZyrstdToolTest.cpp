/*
 * Tests the zyrstd command-line program from outside: the fixture finds it through the ZYRSTD_TOOL
 * environment variable, runs it in a per-test temporary folder and compares its exit code,
 * standard output and standard error with exact or partial expected texts. Small helpers write
 * input files, list the folder and check failures, and defaultsWith rebuilds the expected config
 * listing from a table of default Key=Value pairs. The tests cover the command line and md5,
 * config file merging, encode/decode round trips with all-or-nothing output, a gibibyte streamed
 * through a spawned three-stage pipeline under a memory bound, the demo's private temporary
 * folder, and hwinfo reports read from a fake root.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using zyrtest::Outcome;
using zyrtest::readFile;
using Args = std::vector<std::string>;

// Each test gets its own TempDir in dir_, which is both the program's working folder and where
// input files are written.
class ZyrstdToolTest : public ::testing::Test {
protected:
    // An unset or empty ZYRSTD_TOOL skips the test instead of failing it, and GTEST_SKIP here
    // keeps the test body from running.
    void SetUp() override {
        const char* path = std::getenv("ZYRSTD_TOOL");
        if (!path || !*path)
            GTEST_SKIP() << "ZYRSTD_TOOL does not name the zyrstd program";
        tool_ = path;
    }
    // Standard input defaults to /dev/null, so a command that reads it sees end of input at once
    // instead of waiting. An exit code of -1 is taken to mean the program never started: this adds
    // a non-fatal failure but still returns the outcome, so the caller's own expectations also
    // report.
    Outcome zyrstd(const Args& args, const std::string& input = "/dev/null") {
        Outcome outcome = zyrtest::runProgram(tool_, args, dir_, input);
        if (outcome.exitCode == -1)
            ADD_FAILURE() << "cannot start " << tool_;
        return outcome;
    }
    // Parent folders are created first, so nested names such as "root/proc/cpuinfo" work; the full
    // path is returned for use as an argument.
    std::string file(const std::string& name, const std::string& bytes) {
        const fs::path path = fs::path(dir_.path()) / name;
        fs::create_directories(path.parent_path());
        zyrtest::writeFile(path.string(), bytes);
        return path.string();
    }
    // Names starting with '.' are skipped, and the list is sorted so comparisons do not depend on
    // directory order.
    Args listing() const {
        Args names;
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            if (entry.path().filename().string()[0] != '.')
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The exit code must match exactly and standard output must be empty, but the message only has
    // to appear somewhere in standard error.
    void expectFailure(const Outcome& o, int exitCode, const std::string& message) {
        EXPECT_TRUE(o.exitCode == exitCode && o.out.empty()) << o.exitCode << " " << o.out;
        EXPECT_NE(o.err.find(message), std::string::npos) << o.err;
    }

    std::string tool_;
    zyrtest::TempDir dir_;
};

// Whitespace-separated Key=Value tokens in the order that config prints them. XObjDLCacheMaxRAM is
// left empty because its value is supplied per call; TrappingLibraryPath stays empty.
constexpr const char* kDefaults =
    R"(NumMTRThreads=-1 NumMTBThreads=-1 MTRThreshold=100000 MTRFallbackPerBand=true
HasExternalCompositor=false XObjDLCacheMaxRAM= XObjDLCacheMaxDisk=9223372036854775807
VDPThroughFlattener=true XObjDLSharedCache=false MaxPatternCacheEntry=50 ImageMarkerType=0
ImageMarkerTiling=0 ImageMarkerFactorSourceStep=1.5 ImageMarkerFactorTiling=1
MeshMarkerFactorD11=0.125 MeshMarkerFactorD18=0.125 MeshMarkerFactorD48=0.25 SSE2=1
UseNewImageMarker=1 OverScanIdntImageMaskMarking=true SLCompression=1 SLCompressionRatio=1.5
SL0CompressionRatio=2 UseNullGraphics=false MaxCacheShades=100 RasterizeTilingPattern=true
TileSuperCell=true OptimizePortPipeLine=0 RenderAllInterpretedSurfaces=false
SingleThreadProcess=false SurfaceOverLap=3 XPVDPCacheOverlapThreshold=100
XPVDPOptimizeFlattening=1 AdjustImageNearCopydot=false DisableAxialShadeOptimization=false
SplitShadeWithAbruptColorChange=true SplitShadeAbruptChangeThreshold=30
ClipsubPathStackSizeThreshold=14 CopyDotMethod=1 EnableBPCbyObjectType=false
EnableExternalDLCachePurge=true EnableXObjDLCachePurge=false EnableXPVDPDLCachePurge=false
GRMemoryThreshold=0 GRPMThreshold=0 GRFLThreshold=0 GROption=0 UseFasterOpaqueMarking=-1
ConvertComplexPatternToImage=true DontCopyDevImage=true UsePathCache=true
UseInPlaceComposition=true GRSAOCTilingPattern=false GRCacheOpaqueTilingPattern=true
DisableOPInMarker=true UseFasterTransparencyTilingPattern=true UseOldHOVReducer=true
MaxGlyphCache=67108864 MaxGraphPathCache=134217728 OptimizeArtworkTree=true
OverscanImageMasksThreshold=1 PDFGCPageInterval=5000 PDFGCMemoryThreshold=8388608
PDFGCInterpreterThreadMemoryThreshold=0 PDFGCMainThreadMemoryThreshold=0
PathWidthAdjustment=0 SubPathSizeThreshold=24 AdjustPathWidthInsideTilingPattern=false
DiscardEmptyPathAfterAdjustment=true ReplaceSourceColorPrecision=true
ShiftImageMaskDeviceDelta=0.1 ShipXPImageSlicesInOrder=false TrapPixelOverlap=1
TrappingLibraryPath= UseNewTrapReducer=true XObjDLCachePurgeChild=true
XObjDLCachePurgePercentage=0 DisableXPImageDLOptimization=false EmitIMG_META=true
AtomicRegionDirectCMYKOption=1 ThreadPriority=false UseNullXPDevice=false
UseNullXPImage=false XPShadeCache=true RasterizeAllTransparencyShades=false)";

// Each token's first '=' becomes " = ", so "NumMTRThreads=-1" turns into "NumMTRThreads = -1". An
// entry of changed replaces a line when it starts with that line's "Key = " prefix. For example,
// {"NumMTRThreads = 8"} replaces that line. Because the prefix includes " = ", a key never matches
// a longer key that begins with the same letters. If two entries share a key, the later one wins.
std::string defaultsWith(const std::string& ram, const Args& changed) {
    std::istringstream in(kDefaults);
    std::string out;
    for (std::string token; in >> token;) {
        std::string line = token.replace(token.find('='), 1, " = ");
        // Only the XObjDLCacheMaxRAM token has an empty value, so after the rewrite it equals this
        // text exactly and gets ram appended.
        if (line == "XObjDLCacheMaxRAM = ")
            line += ram;
        for (const std::string& other : changed)
            if (other.starts_with(line.substr(0, line.find(" = ") + 3)))
                line = other;
        out += line + "\n";
    }
    return out;
}

} // namespace

// --help must succeed with nothing on standard error; -h and help must print the same text, and
// both are checked in one comparison.
TEST_F(ZyrstdToolTest, CommandLineAndMd5) {
    const Outcome help = zyrstd({"--help"});
    EXPECT_TRUE(help.exitCode == 0 && help.err.empty());
    EXPECT_EQ(zyrstd({"-h"}).out + zyrstd({"help"}).out, help.out + help.out);
    EXPECT_EQ(zyrstd({"--version"}).out, "zyrstd " ZYRSTD_VERSION_STRING "\n");
    // Each command's usage: on standard output when asked for, after the reason on standard
    // error for a wrong command line; the list of commands shows each synopsis.
    const std::pair<Args, std::string> usageErrors[] = {
        {{"md5", "--bogus"}, "unknown option '--bogus'"},
        {{"encode"}, "no encoding given"},
        {{"encode", "base64"}, "unknown encoding 'base64'"},
        {{"encode", "asciihex", "--no-z"}, "--no-z applies to ascii85 only"},
        {{"encode", "ascii85", "--prefix", "abc"}, "--prefix takes at most 2 characters"},
        {{"encode", "ascii85", "--eod", "123456789012345"}, "--eod takes at most 14 characters"},
        {{"decode", "ascii85", "--prefix", "a"}, "unknown option '--prefix'"},
        {{"decode", "ascii85", "a", "b", "c"}, "too many arguments"},
        {{"config"}, "no setup file given"},
        {{"config", "--defaults", "a.cfg"}, "--defaults takes no setup file"},
        {{"config", "-x"}, "unknown option '-x'"},
        {{"hwinfo", "--root"}, "--root needs a folder"},
        {{"hwinfo", "--bogus"}, "unexpected argument '--bogus'"},
        {{"demo", "now"}, "takes no arguments"},
    };
    // Each wrong command line also names the command whose usage text is checked.
    for (const auto& [args, why] : usageErrors) {
        const Outcome usage = zyrstd({args[0], "--help"});
        EXPECT_TRUE(usage.exitCode == 0 && usage.err.empty() &&
                    zyrtest::startsWith(usage.out, "usage: zyrstd " + args[0]))
            << args[0];
        // A help request after an unknown option still prints the usage and wins over the option
        // error.
        EXPECT_EQ(zyrstd({args[0], "-x", "-h"}).out, usage.out);
        // "usage: zyrstd " is 14 characters, so this takes the rest of the usage's first line (the
        // synopsis) and expects it as an indented line of the general help.
        EXPECT_NE(help.out.find("\n  " + usage.out.substr(14, usage.out.find('\n') - 14) + "\n"),
                  std::string::npos)
            << args[0];
        // A wrong command line exits 2 and prints "zyrstd: command: reason" followed by the
        // command's full usage text, all on standard error.
        expectFailure(zyrstd(args), 2, "zyrstd: " + args[0] + ": " + why + "\n" + usage.out);
    }
    // "-h" given as the value of --prefix is used literally: the output is the prefix, then 41
    // (hex for 'A'), then the '>' end marker and CRLF.
    EXPECT_EQ(zyrstd({"encode", "asciihex", "--prefix", "-h"}, file("a", "A")).out, "-h41>\r\n")
        << "an option's value is not a request for help";
    // "--" ends the options, so "-h" is a file name; a missing file is a runtime error with exit
    // 1, not a usage error with exit 2.
    expectFailure(zyrstd({"md5", "--", "-h"}), 1, "zyrstd: md5: -h: No such file or directory");
    expectFailure(zyrstd({"no-such-command"}), 2, "'no-such-command'");
    expectFailure(zyrstd({}), 2, "\nTry 'zyrstd --help'.\n");

    const std::string empty = file("empty", ""), abc = file("abc", "abc");
    // The odd name holds a backslash and a newline, which checks the escaped output form.
    const std::string odd = file("back\\slash\nnew line", "abc"), missing = dir_.file("missing");
    // The well-known MD5 digests of empty input and of "abc".
    const std::string kEmpty = "d41d8cd98f00b204e9800998ecf8427e",
                      kAbc = "900150983cd24fb0d6963f7d28e17f72";
    // Unreadable arguments are reported on standard error and skipped, readable ones are still
    // hashed, and any failure makes the exit code 1.
    const Outcome o = zyrstd({"md5", missing, empty, dir_.path(), odd});
    // For the odd name, the line starts with a backslash, the backslash in the name is doubled and
    // the newline is written as "\n".
    EXPECT_EQ(std::to_string(o.exitCode) + o.out, "1" + kEmpty + "  " + empty + "\n\\" + kAbc +
                                                      "  " + dir_.path() +
                                                      "/back\\\\slash\\nnew line\n");
    EXPECT_EQ(o.err, "zyrstd: md5: " + missing + ": No such file or directory\nzyrstd: md5: " +
                         dir_.path() + ": Is a directory\n");
    // With no file, or with "-", standard input is hashed and named "-".
    for (const Args& args : {Args{"md5"}, Args{"md5", "-"}})
        EXPECT_EQ(zyrstd(args, abc).out, kAbc + "  -\n");
}

TEST_F(ZyrstdToolTest, ConfigPrintsTheEffectiveOptions) {
    // The XObjDLCacheMaxRAM value is read back from this output, only checked to be all digits,
    // and then fed to defaultsWith, so the rest of the listing is pinned exactly.
    const Outcome defaults = zyrstd({"config", "--defaults"});
    EXPECT_TRUE(defaults.exitCode == 0 && defaults.err.empty()) << defaults.err;
    const std::string key = "\nXObjDLCacheMaxRAM = ";
    ASSERT_NE(defaults.out.find(key), std::string::npos) << defaults.out;
    const size_t at = defaults.out.find(key) + key.size();
    const std::string ram = defaults.out.substr(at, defaults.out.find('\n', at) - at);
    ASSERT_TRUE(!ram.empty() && ram.find_first_not_of("0123456789") == ram.npos) << ram;
    EXPECT_EQ(defaults.out, defaultsWith(ram, {}));
    // An empty file, and a file of only '#' and '%' comment lines and blank lines with CRLF
    // endings, leave every value at its default.
    EXPECT_EQ(
        zyrstd({"config", file("empty.cfg", ""), file("notes.cfg", "# a\r\n%b c\r\n\r\n")}).out,
        defaults.out);

    // Both "Key = Value" and "Key Value" forms are mixed here, with CRLF line endings.
    const std::string first =
        file("first.cfg", "# setup\r\nNumMTRThreads = 4\r\nMaxCacheShades 3\r\n"
                          "Typo = 1\r\nSLCompressionRatio 0.75\r\n");
    const std::string second = file("second.cfg", "NumMTRThreads = 8\n\n  XObjDLSharedCache true\n"
                                                  "alsoWrong 2\nTrapPixelOverlap -2");
    // Files apply in order, so NumMTRThreads ends as 8 from the second file, not 4 from the first.
    const Outcome o = zyrstd({"config", first, second});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    // Unknown keys only warn with file:line and do not change the exit code.
    EXPECT_EQ(o.err, first + ":4: unknown key 'Typo'\n" + second + ":4: unknown key 'alsoWrong'\n");
    // The expected result: MaxCacheShades 3 shows as 10, TrapPixelOverlap -2 is announced as set
    // to 1.000000 and keeps its listed default, and XObjDLCacheMaxRAM shows 1073741824 instead of
    // the --defaults value.
    EXPECT_EQ(o.out, "\n   TrapPixelOverlap set to 1.000000\n\n" +
                         defaultsWith("1073741824",
                                      {"NumMTRThreads = 8", "MaxCacheShades = 10",
                                       "SLCompressionRatio = 0.75", "XObjDLSharedCache = true"}));

    const std::string good = file("good.cfg", "TrapPixelOverlap 2\n"),
                      missing = dir_.file("no.cfg");
    const std::string bad = file("bad.cfg", "A = 1\r\n\r\n# c\r\nLonely\r\nB = 2\r\n");
    const std::string huge = file("huge.cfg", "");
    // A sparse file one byte over 64 MiB, so the size check is exercised without writing the data.
    fs::resize_file(huge, (64ull << 20) + 1); // sparse: one byte over the bound
    const std::tuple<Args, int, std::string> cases[] = {
        {{"config", good, bad}, 1, bad + ":4: Setup file is missing Key Value\n"},
        {{"config", good, missing},
         1,
         "zyrstd: config: cannot read '" + missing + "': No such file or directory\n"},
        {{"config", dir_.path()}, 1, ""},
        {{"config", "/dev/zero"},
         1,
         "zyrstd: config: cannot read '/dev/zero': not a regular file\n"},
        {{"config", huge}, 1, "zyrstd: config: cannot read '" + huge + "': larger than 64 MiB\n"},
    };
    // For the directory case the OS message is not pinned: standard error only has to name the
    // folder and be exactly one line.
    for (const auto& [args, exitCode, err] : cases) {
        const Outcome failed = zyrstd(args);
        expectFailure(failed, exitCode, err.empty() ? dir_.path() : err);
        EXPECT_TRUE(err.empty() ? failed.err.find('\n') == failed.err.size() - 1
                                : failed.err == err)
            << failed.err;
    }
}

TEST_F(ZyrstdToolTest, EncodeAndDecodeWriteWholeFilesOrNone) {
    // Eight zero bytes followed by 'A' and 0xff, so ascii85 meets an all-zero group and a two-byte
    // tail.
    const std::string bytes("\0\0\0\0\0\0\0\0A\xff", 10), in = file("in.bin", bytes);
    const std::string text = dir_.file("in.txt"), back = dir_.file("back.bin");
    // Each encoding round-trips through files, and the stdin/stdout forms must produce the same
    // bytes.
    for (const char* kind : {"ascii85", "asciihex"}) {
        ASSERT_EQ(zyrstd({"encode", kind, in, text}).out, "") << kind;
        ASSERT_EQ(zyrstd({"decode", kind, text, back}).exitCode, 0) << kind;
        EXPECT_EQ(readFile(back), bytes) << kind;
        EXPECT_EQ(zyrstd({"encode", kind}, in).out, readFile(text)) << kind;
        EXPECT_EQ(zyrstd({"decode", kind, "-"}, text).out, bytes) << kind;
    }
    // With --no-z the zero groups come out as ten '!' instead of 'z'. They are followed by three
    // characters for the two-byte tail, then the custom end marker "EOD" and CRLF.
    EXPECT_EQ(zyrstd({"encode", "ascii85", "--prefix", "> ", "--eod", "EOD", "--no-z", in}).out,
              "> !!!!!!!!!!62pEOD\r\n");
    // Two hex digits per byte: 10 bytes give 20 digits after the prefix, then '>'.
    EXPECT_EQ(zyrstd({"encode", "asciihex", "--prefix", "  ", in}).out,
              "  000000000000000041ff>\r\n");

    const std::string out = dir_.file("out.txt");
    // 100000 valid characters and then '{' (0x7B), so the bad character is reported at offset
    // 100000, deep into the input.
    const std::string badA85 = file("bad.a85", std::string(100000, 'A') + "{~>");
    const std::pair<Args, const char*> failures[] = {
        {{"encode", "ascii85", dir_.file("missing.bin"), out},
         "missing.bin: No such file or directory"},
        {{"decode", "ascii85", dir_.path(), out}, "Is a directory"},
        {{"decode", "ascii85", badA85, out},
         "ASCII85Decode: invalid character 0x7B at offset 100000"},
        {{"decode", "asciihex", file("bad.hex", "41 42 4z>"), out},
         "ASCIIHexDecode: invalid character 0x7A at offset 7"},
        {{"encode", "ascii85", badA85, dir_.file("no/such/dir/out")},
         "cannot create the output file"},
    };
    for (const auto& [args, err] : failures)
        expectFailure(zyrstd(args), 1, err);
    // After every failure above, neither out.txt nor any temporary file is left behind; only the
    // earlier files remain.
    EXPECT_EQ(listing(), (Args{"back.bin", "bad.a85", "bad.hex", "in.bin", "in.txt"}))
        << "no output, no temporary file";
    // A failed decode must not overwrite an existing output file.
    zyrtest::writeFile(out, "precious");
    EXPECT_TRUE(zyrstd({"decode", "ascii85", badA85, out}).exitCode == 1 &&
                readFile(out) == "precious");
}

// A gibibyte goes through encode, decode and md5 chained by pipes, and none of them holds
// more than a few of its chunks: the peak resident size of each stays under 16 MiB.
TEST_F(ZyrstdToolTest, AGibibyteStreamsThroughInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory counts as resident";
#endif
    // 1 MiB blocks, 1024 times: 1 GiB in total.
    constexpr size_t kBlock = 1 << 20, kBlocks = 1024;
    std::string block(kBlock, '\0');
    // A fixed seed makes the block, and so the expected digest, the same on every run.
    std::mt19937 random(77);
    std::generate(block.begin(), block.end(), [&] { return static_cast<char>(random()); });
    // The expected digest is computed in this process with the library's MD5 over the same 1024
    // blocks.
    const std::unique_ptr<ZYRStd::CZYRHash> expected(ZYRStd::createMD5Hash());
    for (size_t i = 0; i < kBlocks; ++i)
        expected->update(block.data(), kBlock);
    const ZYRStd::ZYRDigest digest = expected->getDigest();
    // 16 digest bytes give 32 hex digits plus the terminator. Each snprintf of size 3 writes two
    // digits and a NUL, and the next call overwrites that NUL.
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);

    for (const char* kind : {"ascii85", "asciihex"}) {
        const std::vector<Args> stages = {{"encode", kind}, {"decode", kind}, {"md5"}};
        int feed[2];
        // O_CLOEXEC keeps every pipe end out of the children except the ones duplicated onto 0 and
        // 1. A stray copy of a write end would stop a stage from ever seeing end of input.
        ASSERT_EQ(::pipe2(feed, O_CLOEXEC), 0);
        // input always holds the read end that the next stage takes as its standard input.
        int input = feed[0];
        std::vector<pid_t> pids;
        for (size_t i = 0; i < stages.size(); ++i) {
            int link[2] = {-1, -1};
            const bool last = i + 1 == stages.size();
            // The last stage writes to the digest file, so it needs no link pipe.
            ASSERT_TRUE(last || ::pipe2(link, O_CLOEXEC) == 0);
            const std::string digestPath = dir_.file("digest");
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, input, 0);
            if (last)
                posix_spawn_file_actions_addopen(&actions, 1, digestPath.c_str(),
                                                 O_WRONLY | O_CREAT | O_TRUNC, 0600);
            else
                posix_spawn_file_actions_adddup2(&actions, link[1], 1);
            Args args = stages[i];
            args.insert(args.begin(), tool_);
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            pid_t pid = 0;
            EXPECT_EQ(posix_spawn(&pid, tool_.c_str(), &actions, nullptr, argv.data(), environ), 0);
            posix_spawn_file_actions_destroy(&actions);
            pids.push_back(pid);
            ::close(input);
            if (!last) {
                ::close(link[1]);
                input = link[0];
            }
        }
        // The feed is a child of its own, which only writes: a stage that dies early ends it
        // with EPIPE.
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // With SIGPIPE ignored, a write to a dead reader fails instead of killing the child,
            // so it exits 1.
            std::signal(SIGPIPE, SIG_IGN);
            // at restarts a partial write mid-block, so the stream is the block repeated exactly
            // 1024 times.
            for (size_t sent = 0; sent < kBlock * kBlocks;) {
                const size_t at = sent % kBlock;
                const ssize_t n = ::write(feed[1], block.data() + at, kBlock - at);
                if (n <= 0)
                    ::_exit(1);
                sent += static_cast<size_t>(n);
            }
            ::_exit(0);
        }
        ::close(feed[1]);
        for (size_t i = 0; i < pids.size(); ++i) {
            int status = 0;
            rusage usage{};
            // wait4 is retried on EINTR and also returns the stage's resource usage.
            while (::wait4(pids[i], &status, 0, &usage) < 0 && errno == EINTR) {
            }
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kind << " " << i;
            // ru_maxrss is compared in KiB: 16 * 1024 KiB is 16 MiB.
            EXPECT_LT(usage.ru_maxrss, 16 * 1024) << kind << ": " << stages[i][0] << " (KiB)";
        }
        int fed = 0;
        while (::waitpid(writer, &fed, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(fed) && WEXITSTATUS(fed) == 0) << kind << ": the feed";
        // md5 read from standard input, so the line names "-".
        EXPECT_EQ(readFile(dir_.file("digest")), std::string(hex) + "  -\n") << kind;
    }
}

// The demo's logs and session live in a folder of its own: names planted in the shared
// temporary folder are neither followed nor removed, and nothing is left behind. The folder's
// path is bytes: UTF-8 or not, the logs land inside it.
TEST_F(ZyrstdToolTest, DemoKeepsToAFolderOfItsOwn) {
    const std::string precious = file("precious", "keep");
    // TMPDIR is saved so it can be restored, or unset again, after each run.
    const char* saved = std::getenv("TMPDIR");
    const std::string savedText = saved ? saved : "";
    // Folder names: plain ASCII, multibyte UTF-8, and bytes that are not valid UTF-8.
    for (const std::string tmp : {"plain", "d\xc3\xa9j\xc3\xa0-\xd0\xb2\xd1\x8e", "\xff\xfe"}) {
        const std::string folder = dir_.file(tmp);
        fs::create_directory(folder);
        // Symlinks with log-like names point at precious; the demo must neither write through them
        // nor remove them.
        for (const char* name : {"zyrstd-demo-dmm.log", "zyrstd-demo-trace.log"})
            fs::create_symlink(precious, folder + "/" + name);
        ::setenv("TMPDIR", folder.c_str(), 1);
        const Outcome o = zyrstd({"demo"});
        saved ? ::setenv("TMPDIR", savedText.c_str(), 1) : ::unsetenv("TMPDIR");
        EXPECT_EQ(o.exitCode, 0) << o.err;
        // The printed paths lie under a "zyrstd-demo-" subfolder of TMPDIR, not directly in it.
        for (const std::string& line :
             {"the trace log (" + folder + "/zyrstd-demo-", std::string("/trace.log):\n   | "),
              "session file: " + folder + "/zyrstd-demo-",
              std::string(R"("key":"SurfaceCount","time":)"),
              std::string(R"("type":"session_close")")})
            EXPECT_NE(o.out.find(line), std::string::npos) << tmp << ": no " << line;
        // Only the two planted symlinks remain, so the demo removed its own subfolder.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2) << tmp;
    }
    EXPECT_EQ(readFile(precious), "keep");
}

// The library's reports, whose texts its own tests pin, in UTF-8 and followed by the timing
// lines; a report that cannot be read is named on standard error and fails the command.
TEST_F(ZyrstdToolTest, HwinfoPrintsTheReportsInUtf8) {
    const std::string root = dir_.file("root");
    // The fake root's model name holds multibyte UTF-8, which must reach the report unchanged.
    file("root/proc/cpuinfo", "processor\t: 0\nmodel name\t: Xeon \xe2\x84\xa2 \xf0\x9f\x98\x80\n");
    file("root/etc/os-release", "PRETTY_NAME='Debian 12'\n");
    file("root/proc/meminfo", "MemTotal:        1048576 kB\n");
    // Exit code 1 because the disk and performance reports cannot be read under this root.
    const Outcome o = zyrstd({"hwinfo", "--root", root});
    EXPECT_EQ(o.exitCode, 1);
    size_t at = 0;
    // 1048576 kB from meminfo must show as 1024 MB. The parts must appear in this order.
    for (const char* part :
         {"\tMemory 1\n\t\tCapacity: 1024 MB\n", "\tOperating System \n",
          "\t\tName: Xeon \xe2\x84\xa2 \xf0\x9f\x98\x80\n", "\nTimer Accuracy -- ",
          "\nMeasured Cache Memory Speed (using \"C\" loop) -- "}) {
        // Each search starts where the previous part was found. On a miss it restarts from 0, so
        // later parts are still checked.
        EXPECT_NE(at = o.out.find(part, at), std::string::npos) << part << " in order";
        at = at == std::string::npos ? 0 : at;
    }
    EXPECT_EQ(o.out.back(), '\n');
    // Each unreadable report gets its own line on standard error, in this order.
    EXPECT_EQ(o.err, "zyrstd: hwinfo: cannot read the disks\nzyrstd: hwinfo: cannot read the "
                     "memory performance\nzyrstd: hwinfo: cannot read the processor performance\n");
}
