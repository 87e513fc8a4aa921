/*
 * Tests how CZYRTraceMsg and the free trace functions format log heads and texts, read levels from
 * a job's configuration, and choose among the host, a log file and standard output. They also
 * cover merging with the process-wide tracing dictionary, levels read from dictionaries of another
 * implementation, use from several threads, error reporting and the memory-report callback. The
 * fixture closes the log path and clears the process-wide dictionary before and after each test,
 * so no log file or global level carries over from one test to the next. The helpers build the
 * parameter dictionary a job gives: levels per area under "ZYRTraceMsg", an optional "Path", and
 * the job id under "JPJobID".
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "EngineFakes.h"
#include "TestSupport.h"
#include "zyr/std/config/ZYRResourceDirs.h"
#include "zyr/std/core/ZYRStdInit.h"
#include "zyr/std/io/internal/ZYRFileSys_helper.h"
#include "zyr/std/trace/CZYRTraceMsg.h"

using namespace ZYRStd;
using zyrtest::FakeProgress;
using zyrtest::startsWith;
using zyrtest::thrown;
using Calls = std::vector<std::string>;

namespace {

class CZYRTraceMsgTest : public ::testing::Test {
protected:
    // Running the cleanup first also clears a log path or global dictionary left by any earlier
    // test in the same process.
    void SetUp() override { TearDown(); }
    void TearDown() override {
        closeTraceLogPath();
        // A dictionary built from a null implementation clears the process-wide dictionary.
        ZYRTracingDict::getInstance().setTracingDict(CZYRDict(nullptr, false));
    }
    // Only tests that pass dir.file("t.log") as their "Path" write this file.
    std::string log() const { return zyrtest::readFile(dir.file("t.log")); }
    zyrtest::TempDir dir;
};

// Builds a flat dictionary of int32 values, used both for an area's level table and for top-level
// keys such as "Default" or "JPJobID".
CZYRDict levels(std::initializer_list<std::pair<const char*, int32_t>> entries) {
    CZYRDict d;
    for (const auto& [key, value] : entries)
        d.set(CZYRUniString(key), value);
    return d;
}

CZYRDict withPath(const std::string& path, CZYRDict config = CZYRDict()) {
    config.set(CZYRUniString("Path"), CZYRUniString(path.c_str()));
    return config;
}

// The default job id of 7 is what the log heads show as "Job 7" in the later tests.
CZYRDict jobParams(const CZYRDict& config, int32_t jobId = 7) {
    CZYRDict params;
    params.set(CZYRUniString("JPJobID"), jobId);
    params.set(CZYRUniString("ZYRTraceMsg"), config);
    return params;
}

const auto text = [](const char* s) { return CZYRUniString(s); };
// The cast accepts any integer, including numbers that match no named level.
const auto level = [](int n) { return static_cast<eZYRTraceMsgLevel>(n); };

// A dictionary of another implementation over one of ours: the library cannot see its
// changes, so no level read from it may be remembered.
class ForeignDict final : public ZYRHostKit::Counted<ZYRPublic::I_Dict> {
public:
    // The inner implementation is taken with a new reference, so changes made through the caller's
    // CZYRDict show through this wrapper at once.
    explicit ForeignDict(const CZYRDict& inner) : d_(inner.getImpl(), true) {}
    const unsigned int* debugGetRefCountAddr() const override { return nullptr; }
    uint64_t getUniqueID() const override { return 1; }
    void enumerate(ZYRPublic::I_DictEnumProcs* p, I_Error& e) override { d_->enumerate(p, e); }
    eZYRValType getType(I_UniString* k) override { return d_->getType(k); }
    void remove(I_UniString* k, I_Error& e) override { d_->remove(k, e); }
    void finalize(I_Error& e) override { d_->finalize(e); }
    bool isFinalized(I_Error& e) override { return d_->isFinalized(e); }
    unsigned int getSize(I_Error& e) override { return d_->getSize(e); }
    // Returning a clone that is also foreign keeps a copy stored by the library uncacheable as
    // well.
    ZYRPublic::I_Dict* clone(I_Error& e) override { // foreign too, with one reference
        // The clone's fresh reference is adopted; the addRef that follows is the one handed to the
        // caller, because the smart pointer releases its own at scope end.
        const auto copy = zyrtest::make<ForeignDict>(CZYRDict(d_->clone(e), false));
        copy->addRef();
        return copy.get();
    }
// Defines a set and get override for one value type, each passing straight to the wrapped
// dictionary.
#define FORWARD(T)                                                                                 \
    void set(I_UniString* k, T v, I_Error& e) override {                                           \
        d_->set(k, v, e);                                                                          \
    }                                                                                              \
    bool get(I_UniString* k, T* v, I_Error& e) override {                                          \
        return d_->get(k, v, e);                                                                   \
    }                                                                                              \
    static_assert(true) // so that each use ends in a semicolon
    // One line for each value type that I_Dict stores.
    FORWARD(ZYRPublic::I_DataBuffer*);
    FORWARD(ZYRPublic::I_Array*);
    FORWARD(ZYRPublic::I_Dict*);
    FORWARD(I_UniString*);
    FORWARD(double);
    FORWARD(unsigned int);
    FORWARD(int32_t);
    FORWARD(bool);
#undef FORWARD

private:
    C_SmartPtr<ZYRPublic::I_Dict> d_;
};

} // namespace

TEST_F(CZYRTraceMsgTest, LogLayout) {
    // The top level sets Default to 0, and the Render area sets Bands to 3.
    CZYRDict config = withPath(dir.file("t.log"), levels({{"Default", 0}}));
    config.set(text("Render"), levels({{"Bands", 3}}));
    // Giving a file as "Path" opens it at construction, and ZYRGetTraceLogPath then reports that
    // path.
    CZYRTraceMsg trace(zyrtest::makeJob(jobParams(config, 12)));
    ASSERT_EQ(ZYRGetTraceLogPath(), dir.file("t.log"));

    // The job id printed in a head is the first argument of TraceMsg (7, then -3), not the 12 the
    // job carries.
    CZYRProgressInterface writer;
    C_Error err;
    const sZYRTraceMsg msg{"band done", nullptr}, none{nullptr, nullptr};
    const sZYRTraceMsgDetail detail{2, "band", 12, nullptr, 0, 1500},
        zero{0, nullptr, 0, "worker", 5, 0};
    writer.TraceMsg(7, nullptr, nullptr, text("Render"), text("Bands"), &msg, &detail, err);
    // An empty key leaves the category as "[C:Render]". With no file but thread "worker"/5, the
    // head shows "[Th:worker/5]", and 0 ms prints as "0.00000000".
    writer.TraceMsg(-3, nullptr, nullptr, text("Render"), CZYRUniString(), &msg, &zero, err);
    // A message with neither narrow nor wide text writes nothing. Nor do the begin with a null
    // message and the empty text after it, as the expected log shows.
    writer.TraceMsg(7, nullptr, nullptr, text("R"), text("R"), &none, &detail, err);
    writer.beginTraceMsg(7, nullptr, nullptr, text("R"), text("R"), nullptr, &detail, err);
    writer.traceMsg(&none, err);
    EXPECT_FALSE(err.errorOccurred());
    EXPECT_EQ(log(), "<ZYRTrace> Job 7 L2 [1.50000000 sec] [C:Render/Bands] [F:band/12] \n"
                     "band done\n"
                     "<ZYRTrace> Job -3 L0 [0.00000000 sec] [C:Render] [Th:worker/5] \n"
                     "band done\n");
    // The seconds as "%#.9g" shows them, wherever the count of digits changes.
    std::string seconds = log();
    // These cover the places where %#.9g changes its digit count. For example, 1 ms prints as
    // 0.00100000000, 100 ms as 0.100000000 and 10001 ms as 10.0010000.
    for (const uint32_t ms : {1u, 99u, 100u, 999u, 10001u, 999999999u, 1000000005u, 4294967295u}) {
        const sZYRTraceMsgDetail at{1, nullptr, 0, nullptr, 0, ms};
        writer.TraceMsg(1, nullptr, nullptr, text("T"), CZYRUniString(), &msg, &at, err);
        char shown[32];
        // The expected text is built with the same format, so the test checks the trace against
        // printf for the whole uint32_t range.
        std::snprintf(shown, sizeof shown, "%#.9g", ms / 1000.0);
        seconds += "<ZYRTrace> Job 1 L1 [" + std::string(shown) + " sec] [C:T] \nband done\n";
    }
    EXPECT_EQ(log(), seconds);

    // A second object on the same path keeps writing to the same log, so only the bytes after this
    // point are compared.
    const size_t before = log().size();
    CZYRTraceMsg parts(zyrtest::makeJob(jobParams(config, 12)));
    // A text or end with no begun message writes nothing; the compared output starts with the
    // head.
    parts.traceMsg("before any begin");
    parts.endTraceMsg();
    // A multi-part message writes its head and first text, then "<<". Each later text follows on
    // its own line, and the end writes ">>".
    parts.beginTraceMsg(text("Render"), text("Bands"), level(3), "first", false, "src.cpp", 40);
    parts.traceMsg("second");
    // Wide texts are written as UTF-8 paths. For example, \\server\share\a.pdf loses its leading
    // backslashes and becomes server/share/a.pdf. A drive letter with a colon gets a leading "/",
    // as in /C:/dir/fé, while "[", "@", "`" and "{" before a colon are left as they are. Lone
    // surrogates become U+FFFD.
    for (const char16_t* wide :
         {u"\\\\server\\share\\a.pdf", u"C:\\dir\\f\u00e9", u"d:x \u20ac\U0001F600\xD800x\xDC00",
          u"Z:z", u"z:", u"[:", u"@:", u"`:", u"{:"}) // the letters' ends and their neighbours
        parts.traceMsg(wide);
    parts.endTraceMsg();
    // Only the first end writes ">>"; the second end and the text after it add nothing.
    parts.endTraceMsg();
    parts.traceMsg("after the end");
    const std::string got = log().substr(before);
    // 39 is the length of this searched string, so the comparison below starts right after the
    // head's newline.
    const size_t head = got.find(" sec] [C:Render/Bands] [F:src.cpp/40] \n");
    EXPECT_TRUE(startsWith(got, "<ZYRTrace> Job 12 L3 [") && head != std::string::npos) << got;
    EXPECT_EQ(
        got.substr(head + 39),
        "first\n<<\nsecond\nserver/share/a.pdf\n/C:/dir/f\xc3\xa9\n"
        "/d:x "
        "\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbdx\xef\xbf\xbd\n/Z:z\n/z:\n[:\n@:\n`:\n{:\n>>\n");
}

TEST_F(CZYRTraceMsgTest, LevelRulesAndMapping) {
    // 9 maps to 8 and -1 to 0. The two shown ends of the 531308010..531308014 range are kept as
    // they are, while their outer neighbours become 8.
    const int32_t values[] = {9, 8, 0, -1, 531308010, 531308014, 531308009, 531308015};
    const int32_t mapped[] = {8, 8, 0, 0, 531308010, 531308014, 8, 8};
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(mapToTraceMsgLevel(values[i]), mapped[i]) << values[i];

    CZYRDict config = withPath("stdout");
    // "Default" here is stored as an unsigned int rather than int32.
    config.set(text("Default"), 5u);
    config.set(text("Nine"), levels({{"All", 9}, {"Cat", 1}}));
    config.set(text("Kept"), levels({{"Cat", 531308012}}));
    CZYRDict unsignedNegative;
    unsignedNegative.set(text("Default"), static_cast<unsigned int>(-5));
    config.set(text("Negative"), unsignedNegative);
    config.set(text("Known"), levels({{"Other", 2}}));
    config.set(text("NotADict"), 4u);
    CZYRTraceMsg trace(zyrtest::makeJob(jobParams(config)));
    C_Error err;
    // Strings made by createUniString are separate objects from those of text(), yet they find the
    // same levels, so keys match by contents.
    const CZYRUniString loose(createUniString("Nine", err), false);
    const CZYRUniString looseCat(createUniString("Cat", err), false);
    // Three rounds make sure that answers served after the first lookups equal the first ones.
    for (int round = 0; round < 3; ++round) {
        std::istringstream in("Nine/Cat Kept/Cat Negative/Cat Known/Cat Known/Other Unknown/Cat "
                              "NotADict/Cat Nine/Zzz");
        std::string got;
        for (std::string p; in >> p;)
            got += std::to_string(trace.getTraceMsgLevel(text(p.substr(0, p.find('/')).c_str()),
                                                         text(p.substr(p.find('/') + 1).c_str()))) +
                   " ";
        got += std::to_string(trace.getTraceMsgLevel(CZYRUniString(), text("Cat"))) + " " +
               std::to_string(trace.getTraceMsgLevel(loose, looseCat));
        // Traced in order: Nine/Cat gives 8, since All 9 maps to 8 and overrides Cat 1. Kept/Cat
        // keeps 531308012, and a negative unsigned Default gives 0. Known/Cat falls back to the
        // top Default of 5, while Known/Other gives 2. An unlisted area, a non-dictionary area and
        // an empty area each give 0, and Nine/Zzz and the loose strings give 8.
        EXPECT_EQ(got, "8 531308012 0 5 2 0 0 8 0 8") << round;
    }
}

TEST_F(CZYRTraceMsgTest, LevelsAndRoutingToTheHost) {
    FakeProgress* host = nullptr;
    CZYRDict config = withPath("stdout", levels({{"All", 3}}));
    config.set(text("Render"), levels({{"All", 8}}));
    // The fake job hands back its progress host through this pointer, and the host records each
    // call it receives as text.
    CZYRTraceMsg trace(zyrtest::makeJob(jobParams(config), &host));
    // With "stdout" as the path and a host present, messages go to the host and no log file is
    // opened.
    EXPECT_TRUE(trace.isSendToHost() && ZYRGetTraceLogPath().empty());
    trace.traceMsg(text("Render"), text("X"), level(3), "three");
    trace.traceMsg(text("Render"), text("X"), level(4), "four");
    trace.traceMsg(text("Elsewhere"), CZYRUniString(), level(0), "zero");
    trace.traceMsg(text("Elsewhere"), CZYRUniString(), level(8), "forced", true);
    trace.beginTraceMsg(text("Render"), text("B"), level(1), u"wide");
    trace.traceMsg(u"part");
    trace.endTraceMsg();
    EXPECT_EQ(host->calls, (Calls{"whole Render/X L3: three", "whole Elsewhere/ L0: zero",
                                  "whole Elsewhere/ L8: forced", "begin Render/B L1: wide",
                                  "text: part", "end"}));
    EXPECT_EQ(trace.getTraceMsgLevel(text("Render"), text("X")), 3);

    // With a log file as the path, messages are written to the file rather than sent to the host.
    CZYRTraceMsg toLog(
        zyrtest::makeJob(jobParams(withPath(dir.file("t.log"), levels({{"All", 8}}))), &host));
    EXPECT_FALSE(toLog.isSendToHost());
    // DLCacheOEMInfo messages and FontMgr/EmulatedFontInfo still go to the host, while
    // FontMgr/Other goes to the log.
    toLog.beginTraceMsg(text("DLCacheOEMInfo"), text("Any"), level(1), "dl");
    toLog.traceMsg("dl more");
    toLog.endTraceMsg();
    toLog.traceMsg(text("FontMgr"), text("EmulatedFontInfo"), level(1), u"emulated");
    toLog.traceMsg(text("FontMgr"), text("Other"), level(1), "to log");
    EXPECT_EQ(host->calls, (Calls{"begin DLCacheOEMInfo/Any L1: dl", "text: dl more", "end",
                                  "whole FontMgr/EmulatedFontInfo L1: emulated"}));
    EXPECT_TRUE(log().find("dl") == std::string::npos &&
                log().find("[C:FontMgr/Other] \nto log\n") != std::string::npos)
        << log();
    // Without a host, "stdout" does not send to the host.
    EXPECT_FALSE(CZYRTraceMsg(zyrtest::makeJob(jobParams(withPath("stdout")))).isSendToHost());
}

TEST_F(CZYRTraceMsgTest, WithoutALogFile) {
    FakeProgress* host = nullptr;
    // These parameters have no "ZYRTraceMsg" entry, so every level is 0 and only forced messages
    // are written; the head takes job id 3 from JPJobID.
    CZYRTraceMsg trace(zyrtest::makeJob(levels({{"JPJobID", 3}}), &host));
    EXPECT_EQ(trace.getTraceMsgLevel(text("Render"), text("Render")), 0);
    ::testing::internal::CaptureStdout();
    trace.traceMsg(text("Render"), text("Render"), level(0), "dropped");
    // On standard output the wide text keeps its backslash, as "C:\kept" in the expected output
    // shows.
    trace.traceMsg(text("Render"), text("Render"), level(5), u"C:\\kept", true);
    // Empty parameters print as Job 0.
    CZYRTraceMsg(zyrtest::makeJob(CZYRDict())).traceMsg(text("R"), text("R"), level(5), "x", true);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(startsWith(out, "<ZYRTrace> Job 3 L5 [")) << out;
    EXPECT_NE(out.find(" sec] [C:Render/Render] \nC:\\kept\n<ZYRTrace> Job 0 L5 ["), out.npos);
    EXPECT_TRUE(out.find("dropped") == out.npos && host->calls.empty() &&
                ZYRGetTraceLogPath().empty());

    ::testing::internal::CaptureStdout();
    // When the log cannot be opened in a missing directory, a warning is printed, output falls
    // back to standard output, and no log path is recorded.
    CZYRTraceMsg failed(
        zyrtest::makeJob(jobParams(withPath(dir.file("missing/dir/t.log"), levels({{"All", 8}})))));
    failed.traceMsg(text("Render"), text("Render"), level(1), "shown");
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(startsWith(out, "TRACE WARNING: File open failed for trace log file. Trace logs "
                                "will be shown in standard output\n<ZYRTrace> Job 7 L1 [") &&
                out.find("\nshown\n") != out.npos && ZYRGetTraceLogPath().empty())
        << out;

    // TMPDIR points at the test directory only while the object is built, then gets its earlier
    // value back or is unset again.
    const char* saved = std::getenv("TMPDIR");
    const std::string savedText = saved ? saved : "";
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    CZYRTraceMsg byDefault(zyrtest::makeJob(jobParams(levels({{"All", 1}}))));
    saved ? ::setenv("TMPDIR", savedText.c_str(), 1) : ::unsetenv("TMPDIR");
    const std::string tempDir = ZYRGetTempDirectory();
    // With no "Path" given, the log is traceLog.log in the temporary directory.
    EXPECT_EQ(ZYRGetTraceLogPath(), (tempDir.empty() ? dir.path() : tempDir) + "/traceLog.log");
}

// A log path is the file system's bytes, whatever the script, UTF-8 or not; and the log is
// never opened through a link someone placed where it goes.
TEST_F(CZYRTraceMsgTest, LogPathsAreBytesAndNeverALink) {
    // The name holds UTF-8 letters and a 0xFF byte that is not valid UTF-8; uniPathOf carries
    // those bytes through to the opened file name.
    const std::string named = dir.file("d\xc3\xa9j\xc3\xa0-\xff.log");
    CZYRDict config = levels({{"All", 8}});
    config.set(CZYRUniString("Path"), ZYRFileSys::uniPathOf(named.c_str()));
    CZYRTraceMsg(zyrtest::makeJob(jobParams(config)))
        .traceMsg(text("Render"), text("Bands"), level(1), "written");
    EXPECT_EQ(ZYRGetTraceLogPath(), named);
    // The log is closed before its contents are read.
    closeTraceLogPath();
    EXPECT_NE(zyrtest::readFile(named).find("\nwritten\n"), std::string::npos);

    const std::string folder = dir.file("\xce\xb4\xe9"); // Greek, then a Latin-1 byte
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    zyrtest::writeFile(dir.file("victim"), "keep");
    // A link named traceLog.log is placed in the temporary directory, pointing at a file that must
    // keep its contents.
    ASSERT_EQ(::symlink(dir.file("victim").c_str(), (folder + "/traceLog.log").c_str()), 0);
    ZYRSetTempDirectory(ZYRFileSys::uniPathOf(folder.c_str()));
    ::testing::internal::CaptureStdout();
    CZYRTraceMsg(zyrtest::makeJob(jobParams(levels({{"All", 8}}))))
        .traceMsg(text("Render"), text("Bands"), level(1), "not through the link");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(ZYRGetTempDirectory(), folder);
    ZYRSetTempDirectory(CZYRUniString(""));
    EXPECT_TRUE(startsWith(out, "TRACE WARNING: File open failed") && ZYRGetTraceLogPath().empty())
        << out;
    // The open through the link failed, so the target still holds only "keep".
    EXPECT_EQ(zyrtest::readFile(dir.file("victim")), "keep");
}

TEST_F(CZYRTraceMsgTest, ProcessWideDictionaryMerges) {
    CZYRDict global = withPath("stdout", levels({{"Default", 1}}));
    global.set(text("Render"), levels({{"All", 6}}));
    // The stored dictionary is a copy: the "Late" area added on the next line is not seen (level 0
    // below).
    ZYRTracingDict::getInstance().setTracingDict(global);
    global.set(text("Late"), levels({{"All", 4}}));
    // A job with no "ZYRTraceMsg" entry still reads the process-wide dictionary.
    CZYRTraceMsg alone(zyrtest::makeJob(levels({{"JPJobID", 1}})));
    EXPECT_TRUE(alone.getTraceMsgLevel(text("Render"), text("Render")) == 6 &&
                alone.getTraceMsgLevel(text("Late"), text("Render")) == 0);

    CZYRDict own;
    own.set(text("Render"), levels({{"All", 2}}));
    own.set(text("Own"), levels({{"X", 3}}));
    CZYRTraceMsg merged(zyrtest::makeJob(jobParams(own)));
    // The global Render All of 6 wins over the job's 2, and the job's Own/X of 3 is kept. Own/Y
    // falls back to the global Default of 1, and the job's own dictionary stays at two entries.
    EXPECT_TRUE(merged.getTraceMsgLevel(text("Render"), text("Render")) == 6 &&
                merged.getTraceMsgLevel(text("Own"), text("X")) == 3 &&
                merged.getTraceMsgLevel(text("Own"), text("Y")) == 1 && merged.isSendToHost() &&
                own.getSize() == 2u);
    // Changed in place through the process-wide reference, at the top and in an area.
    CZYRDict live(ZYRTracingDict::getInstance().getTracingDict().get(), true), render;
    live.get(text("Render"), render);
    render.set(text("All"), 3);
    live.set(text("Late"), levels({{"All", 5}}));
    // Both objects see the new levels, so nothing read earlier is served from a cache.
    for (const CZYRTraceMsg* trace : {&alone, &merged})
        EXPECT_TRUE(trace->getTraceMsgLevel(text("Render"), text("Render")) == 3 &&
                    trace->getTraceMsgLevel(text("Late"), text("Render")) == 5);
    // Setting an empty dictionary leaves no process-wide dictionary at all.
    ZYRTracingDict::getInstance().setTracingDict(CZYRDict());
    EXPECT_FALSE(ZYRTracingDict::getInstance().getTracingDict());
}

TEST_F(CZYRTraceMsgTest, CyclicAndDeepConfigurationsAreReadOnlyWhereAsked) {
    // The config contains itself under "Loop" and a chain of 300 nested "In" dictionaries.
    // Construction must neither throw nor go on forever, and Loop/X reads as the config's own X of
    // 2.
    CZYRDict config = withPath("stdout", levels({{"X", 2}})), at = config;
    config.set(text("Loop"), config);
    for (int i = 0; i < 300; ++i) {
        CZYRDict next;
        at.set(text("In"), next);
        at = next;
    }
    EXPECT_EQ(thrown([&] {
                  const CZYRTraceMsg trace(zyrtest::makeJob(jobParams(config)));
                  EXPECT_EQ(trace.getTraceMsgLevel(text("Loop"), text("X")), 2);
              }),
              "no error");
    config.remove(text("Loop")); // the cycle would leak
}

TEST_F(CZYRTraceMsgTest, ForeignDictionariesAreReadAtEveryAsk) {
    const auto foreign = [](const CZYRDict& d) {
        return CZYRDict(zyrtest::make<ForeignDict>(d).get(), true);
    };
    // The three objects below read through a foreign dictionary at three levels: the whole config,
    // one area, and the process-wide dictionary.
    CZYRDict inner = withPath("stdout"), area = levels({{"All", 3}}), global;
    inner.set(text("Area"), levels({{"All", 3}}));
    global.set(text("Area"), levels({{"All", 3}}));
    const CZYRTraceMsg whole(zyrtest::makeJob(jobParams(foreign(inner))));
    CZYRDict ours = withPath("stdout");
    ours.set(text("Area"), foreign(area));
    const CZYRTraceMsg mixed(zyrtest::makeJob(jobParams(ours)));
    ZYRTracingDict::getInstance().setTracingDict(foreign(global));
    // The stored copy was made through ForeignDict::clone, so it is foreign too. global is pointed
    // at it so that the change at ask 1 reaches what is read.
    global = CZYRDict(ZYRTracingDict::getInstance().getTracingDict().get(), true); // the copy
    const CZYRTraceMsg underGlobal(zyrtest::makeJob(jobParams(withPath("stdout"))));
    for (int ask = 0; ask < 4; ++ask) { // twice before the change, twice after it
        for (const CZYRTraceMsg* trace : {&whole, &mixed, &underGlobal})
            EXPECT_EQ(trace->getTraceMsgLevel(text("Area"), text("X")), 3 + ask / 2) << ask;
        if (ask == 1) {
            inner.set(text("Area"), levels({{"All", 4}}));
            area.set(text("All"), 4);
            global.set(text("Area"), levels({{"All", 4}}));
        }
    }
}

TEST_F(CZYRTraceMsgTest, OneObjectAskedFromTwoThreads) {
    CZYRDict config = withPath("stdout");
    const char* const areas[] = {"A", "B", "C", "D", "E", "F"};
    // Area i has All set to i, so every answer can be checked against the index.
    for (int i = 0; i < 6; ++i)
        config.set(text(areas[i]), levels({{"All", i}}));
    const CZYRTraceMsg trace(zyrtest::makeJob(jobParams(config)));
    auto ask = [&](int offset) { // more areas than remembered levels: the cache keeps changing
        for (int n = 0; n < 20000; ++n) {
            const int i = (n + offset) % 6;
            ASSERT_EQ(trace.getTraceMsgLevel(text(areas[i]), CZYRUniString()), i);
        }
    };
    // The offsets of 0 and 3 keep the two threads on different areas at the same moment.
    std::thread first(ask, 0), second(ask, 3);
    first.join();
    second.join();
}

TEST_F(CZYRTraceMsgTest, TwoThreadsNeverMixHeadsAndTexts) {
    CZYRDict params = jobParams(withPath(dir.file("t.log"), levels({{"All", 8}})));
    // The shared job gets the same finalized parameters on every construction.
    params.finalize();
    const auto job = zyrtest::makeJob(params);
    { CZYRTraceMsg open(job); }
    constexpr int kMessages = 300;
    auto writer = [&](const char* area, const char* message) {
        CZYRTraceMsg trace(job);
        const CZYRUniString a(area);
        for (int i = 0; i < kMessages; ++i)
            trace.traceMsg(a, CZYRUniString(), level(1), message);
    };
    std::thread first(writer, "AreaA", "text of A"), second(writer, "AreaB", "text of B");
    first.join();
    second.join();
    std::istringstream in(log());
    int lines = 0;
    // The log is read in pairs of head and text. Each head's area must match the text after it, so
    // a head and its text from one thread are never split by the other thread.
    for (std::string head, message; std::getline(in, head) && std::getline(in, message); ++lines) {
        ASSERT_TRUE(startsWith(head, "<ZYRTrace> Job 7 L1 [")) << head;
        const bool isA = head.find("[C:AreaA] ") != std::string::npos;
        ASSERT_EQ(message, isA ? "text of A" : "text of B") << "after " << head;
    }
    // Each of the 2 × 300 messages gives exactly one pair.
    EXPECT_EQ(lines, 2 * kMessages);
}

TEST_F(CZYRTraceMsgTest, ConstructionAndHostFailures) {
    auto job = zyrtest::make<zyrtest::FakeJob>();
    // A job without parameters fails construction with code 4; thrown reports an error as "code:
    // message".
    EXPECT_TRUE(startsWith(thrown([&] { CZYRTraceMsg trace{C_SmartPtr<ZYRPublic::I_Job>(job)}; }),
                           "4: Error getting OEM Interface"));
    FakeProgress* host = nullptr;
    const auto failing = zyrtest::makeJob(jobParams(withPath("stdout")), &host);
    // A failing getter on the job is reported as code 14 with the fake's message.
    static_cast<zyrtest::FakeJob&>(*failing).failWith = ZYRPublic::kZYRErrorTypeCheck;
    EXPECT_EQ(thrown([&] { CZYRTraceMsg trace(failing); }), "14: getter failed (fake:1)");
    const auto fromSurface = [](const C_SmartPtr<ZYRPublic::I_Surface>& surface) {
        return thrown(
            [&] { CZYRTraceMsg(surface).traceMsg(text("R"), text("R"), level(0), "ok"); });
    };
    // A surface without a job, or no surface at all, gives code 25 "miss job".
    EXPECT_TRUE(startsWith(fromSurface(zyrtest::makeSurface(4, C_SmartPtr<ZYRPublic::I_Job>())),
                           "25: miss job (source/zyr/std/CZYRTraceMsg:"));
    EXPECT_TRUE(startsWith(fromSurface(C_SmartPtr<ZYRPublic::I_Surface>()), "25: miss job"));
    const auto surface =
        zyrtest::makeSurface(4, zyrtest::makeJob(jobParams(withPath("stdout")), &host));
    // Even with the getters of the surface and its owners failing, the message still reaches the
    // job's host without error.
    surface->failWith = surface->owner->failWith = surface->owner->parent->failWith =
        ZYRPublic::kZYRErrorTypeCheck;
    EXPECT_EQ(fromSurface(surface), "no error");
    EXPECT_EQ(host->calls, Calls{"whole R/R L0: ok"});

    CZYRTraceMsg trace(zyrtest::makeJob(jobParams(withPath("stdout")), &host));
    host->failWith = ZYRPublic::kZYRErrorTypeCheck;
    const std::string failed = "14: host failed (fake:1)";
    // While the host fails, each call throws its error. The failed begin still leaves the message
    // open, so "more" goes out as a part.
    EXPECT_EQ(thrown([&] { trace.beginTraceMsg(text("R"), text("R"), level(0), "x"); }), failed);
    EXPECT_EQ(thrown([&] { trace.traceMsg("more"); }), failed) << "the begun message is open";
    EXPECT_EQ(thrown([&] { trace.endTraceMsg(); }), failed);
    host->failWith = ZYRPublic::kZYRErrorNoError;
    // The failed end has closed the message, so "after" is not sent as a part.
    trace.traceMsg("after");
    EXPECT_EQ(host->calls, (Calls{"begin R/R L0: x", "text: more", "end"}))
        << "a failed end still closes the message";
    // An exception of an unknown type from the host comes back as code 1 naming
    // CZYRTraceMsg::traceMsg.
    host->throwForeign = true;
    const char16_t* const noText = nullptr;
    EXPECT_TRUE(startsWith(thrown([&] { trace.traceMsg(text("R"), text("R"), level(0), noText); }),
                           "1: Unknown exception in CZYRTraceMsg::traceMsg "
                           "(source/zyr/std/CZYRTraceMsg:"));
}

TEST_F(CZYRTraceMsgTest, CallbackWritesLevelFourTextsAndTakesTheLeakReport) {
    { CZYRTraceMsg open(zyrtest::makeJob(jobParams(withPath(dir.file("t.log"))))); }
    sZYRTraceMsg msg{"four ", nullptr}, wide{nullptr, u"\\\\a\\b|"};
    sZYRTraceMsgDetail four{4, nullptr, 0, nullptr, 0, 0}, three{3, nullptr, 0, nullptr, 0, 0};
    // The callback writes only level-4 texts, without a head or newline; a null detail, level 3
    // and a null message are dropped. A wide text is rewritten as a path, so \\a\b| becomes
    // "a/b|".
    ZYRTraceMsgCallbackInternal(&msg, &four, nullptr);
    ZYRTraceMsgCallbackInternal(&msg, nullptr, nullptr);
    ZYRTraceMsgCallbackInternal(&msg, &three, nullptr);
    ZYRTraceMsgCallbackInternal(nullptr, &four, nullptr);
    ZYRTraceMsgCallbackInternal(&wide, &four, nullptr);
    EXPECT_EQ(log(), "four a/b|");
    zyrtest::installFront(1);
    // The memory dump is sent through the same callback, so its report lands in the log; it must
    // show the peak and no leak total.
    ZYRStdInit_ZYRMemMgrDumpMemList(ZYRTraceMsgCallbackInternal, nullptr);
    zyrtest::installFront(0);
    EXPECT_NE(log().find("ZYRMem: Peak memory consumption: "), std::string::npos) << log();
    EXPECT_EQ(log().find("Total Leaked"), std::string::npos) << log();
}
