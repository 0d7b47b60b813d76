/*
 * Runs the nodlux binary's graph command as a child process and checks what it leaves in a
 * temporary directory: exit status, output streams, file names and file bytes. Small helpers build
 * the argument lists and the sorted names of a whole set, and the tests compare those with the
 * directory's listing, so a stray file fails a test just as a missing one does. The first tests
 * cover fresh sets and refusals. The later ones run the command over what is already there: older
 * screens, blocked names, links, runs at the same time and runs ended by a signal.
 */
#include "graphs/png_writer.h"
#include "graphs/svg_writer.h"
#include "model/circuit_file.h"
#include "support/circuit_builder.h"
#include "support/fixture_analysis.h"
#include "support/png_image.h"
#include "support/run_binary.h"
#include "support/svg_document.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::DecodedPng;
using testing::DirectoryNames;
using testing::Fixture;
using testing::ReadBytes;
using testing::ReadPng;
using testing::RunNodlux;
using testing::TempDir;

// Has to match the program's usage text character for character, since the refusal test searches
// the error output for it as one string.
constexpr char kUsageLine[] =
    "usage: nodlux graph CIRCUIT --start F --end F --steps N "
    "[--passes P] [--models stored|single-pole] [--draws per-point|per-circuit] "
    "[--png PREFIX] [--svg PREFIX]";

// Pads to two digits: 7 gives g-07.png and 11 gives g-11.png. The names have to agree with those
// ScreenNames builds.
std::string Screen(const TempDir& dir, int number) {
    return (dir / ((number < 10 ? "g-0" : "g-") + std::to_string(number) + ".png")).string();
}

TEST(GraphCommand, WritesEveryScreenOfTheSequenceInOrder) {
    // The screen count is exact, not a minimum: the loop reads screens 1 to that number, and
    // afterwards the next number must not exist.
    const struct {
        const char* circuit;
        std::vector<std::string> sweep;
        int screens;
    } cases[] = {
        // Impedances and ReturnLoss on; a tolerance run.
        {"RC_LOWPASS.CIR",
         {"--start", "10", "--end", "100K", "--steps", "20", "--passes", "5"},
         11},
        {"DIVIDER.CIR", {"--start", "100", "--end", "10K", "--steps", "3"}, 7},   // Impedances on
        {"LC_LADDER.CIR", {"--start", "1M", "--end", "20M", "--steps", "38"}, 7}, // Cartesian
    };
    for (const auto& c : cases) {
        // A fresh directory for each circuit, so that the entry count at the end covers this run
        // alone.
        const TempDir dir;
        std::vector<std::string> args = {"graph", Fixture(c.circuit).string()};
        args.insert(args.end(), c.sweep.begin(), c.sweep.end());
        args.insert(args.end(), {"--png", (dir / "g").string()});
        const auto run = RunNodlux(args);
        ASSERT_EQ(run.exitCode, 0) << c.circuit << ": " << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        // Holds the whole bytes of each screen. Two equal files collapse into one entry, so a
        // picture written under two numbers leaves the set smaller than the screen count.
        std::set<std::string> distinct;
        for (int i = 1; i <= c.screens; ++i) {
            const DecodedPng image = ReadPng(Screen(dir, i));
            // Stops the test here, as the size and pixel checks below mean nothing for a picture
            // that did not decode.
            ASSERT_TRUE(image.ok) << c.circuit << " " << i;
            EXPECT_EQ(image.width, 640);
            EXPECT_EQ(image.height, 350);
            EXPECT_TRUE(image.is(5, 5, {0xFF, 0xFF, 0x55})) << i; // yellow header bar
            // Once set by one black pixel the flag stays set, so the scan covers all 640 by 350
            // pixels and a single unpainted one fails the screen.
            bool black = false; // the background is blue everywhere
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) black = black || image.is(x, y, {0, 0, 0});
            EXPECT_FALSE(black) << i;
            distinct.insert(ReadBytes(Screen(dir, i)));
        }
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(c.screens)) << c.circuit;
        EXPECT_FALSE(std::filesystem::exists(Screen(dir, c.screens + 1))) << c.circuit;
        // Counts each directory entry, names with a leading dot included, so a hidden temporary
        // would push the count above the number of screens.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  c.screens); // no temporary files left
    }
}

// All cases share one directory and each must leave it empty. A case that wrote something would
// therefore also fail the emptiness check of the cases after it.
TEST(GraphCommand, RefusalsAndFailures) {
    const TempDir dir;
    const std::string prefix = (dir / "g").string();
    const std::string divider = Fixture("DIVIDER.CIR").string();
    // Status 1 stands for a run that failed on its circuit, its samples or its files, status 2 for
    // arguments that were refused. The words need only occur somewhere in the error output.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* words;
    } cases[] = {
        {{"graph", Fixture("OPEN_OUTPUT.CIR").string(), "--start", "100", "--end", "10K", "--steps",
          "4", "--png", prefix},
         1,
         "nodlux graph: Overflow occurred in results...Unable to Plot"},
        {{"graph", divider, "--start", "100", "--end", "10K", "--steps", "2", "--png", prefix},
         1,
         "nodlux graph: Not enough samples to plot a graph"},
        {{"graph", (dir / "MISSING.CIR").string(), "--start", "100", "--end", "10K", "--steps", "4",
          "--png", prefix},
         1,
         "MISSING.CIR"},
        {{"graph", Fixture("BAD_COUNT501.CIR").string(), "--start", "100", "--end", "10K",
          "--steps", "4", "--png", prefix},
         1,
         "501"},
        {{"graph", divider, "--start", "100", "--end", "10K", "--steps", "4", "--png",
          (dir / "NO" / "g").string()},
         1,
         "g-01.png"},
        {{"graph", divider, "--start", "100", "--end", "10K", "--steps", "4"},
         2,
         "--png or --svg is missing"},
        {{"graph", divider, "--start", "100", "--end", "10K", "--steps", "4", "--output", prefix},
         2,
         "unknown option --output"},
        {{"graph", divider, "--start", "100", "--end", "10K", "--steps", "4", "--png"},
         2,
         "--png needs a value"},
        {{"graph", divider, "--start", "500", "--end", "100", "--steps", "4", "--png", prefix},
         2,
         "greater than start"},
        {{"graph", Fixture("LC_LADDER.CIR").string(), "--start", "-1K", "--end", "1K", "--steps",
          "4", "--png", prefix},
         2,
         "nodlux graph: --start -1K is negative"},
        {{"graph"}, 2, "no circuit file given"},
    };
    for (const auto& c : cases) {
        const auto run = RunNodlux(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.words << ": " << run.err;
        EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
        // Compares two truth values, so it checks both directions: the usage line must appear with
        // status 2 and must be absent with status 1.
        EXPECT_EQ(run.err.find(kUsageLine) != std::string::npos, c.exitCode == 2) << run.err;
        EXPECT_EQ(run.out, "");
        // Also covers the case whose prefix lies in the absent directory NO: the command must fail
        // without creating that directory.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.words;
    }
}

// The names g-01.png to g-NN.png (or .svg), sorted.
std::vector<std::string> ScreenNames(int count, const std::string& extension = ".png") {
    std::vector<std::string> names;
    // Counting upwards gives sorted names only because of the padding, and only up to 99:
    // g-100.png would sort before g-11.png. A count of 0 gives an empty list.
    for (int i = 1; i <= count; ++i)
        names.push_back((i < 10 ? "g-0" : "g-") + std::to_string(i) + extension);
    return names;
}

// Both sets of names, sorted.
std::vector<std::string> PngAndSvgNames(int png, int svg) {
    std::vector<std::string> names = ScreenNames(png);
    const std::vector<std::string> svgNames = ScreenNames(svg, ".svg");
    names.insert(names.end(), svgNames.begin(), svgNames.end());
    // Appending leaves all PNG names before all SVG names, while a sorted listing interleaves
    // them: g-01.png, g-01.svg, g-02.png and so on.
    std::sort(names.begin(), names.end());
    return names;
}

// Only the end frequency varies, so that a test can run the same circuit twice into one directory
// with a different sweep and tell the two sets apart.
std::vector<std::string> GraphArgs(const std::string& circuit, const TempDir& dir,
                                   const char* end = "10K") {
    return {"graph", circuit,   "--start", "100",   "--end",
            end,     "--steps", "4",       "--png", (dir / "g").string()};
}

// The first run leaves 11 screens and the second writes 3, so g-04.png to g-11.png have to go.
TEST(GraphCommand, ANewSetRemovesOlderScreensOfThePrefixBeyondItAndNothingElse) {
    const TempDir dir;
    ASSERT_EQ(RunNodlux({"graph", Fixture("RC_LOWPASS.CIR").string(), "--start", "10", "--end",
                         "100K", "--steps", "20", "--png", (dir / "g").string()})
                  .exitCode,
              0);
    ASSERT_EQ(DirectoryNames(dir.path()), ScreenNames(11));
    // Each name just misses the pattern of a screen of g: a further suffix, no padding, another
    // prefix, three digits, a longer prefix. A looser match in the clean-up would delete one of
    // them.
    const std::vector<std::string> others = {"g-99.png.keep", "g-4.png", "h-05.png", "g-100.png",
                                             "gg-05.png"};
    for (const auto& name : others) testing::WriteBytes(dir / name, "not a screen of g");
    // This name does fit the pattern and lies beyond the new set, but it is a directory, so it has
    // to stay.
    std::filesystem::create_directory(dir / "g-12.png");
    // An empty string from WriteCircuitFile means success; anything else would be printed by the
    // failed assertion. The one-resistor circuit gives the short set of three screens.
    ASSERT_EQ(WriteCircuitFile(dir / "THREE.CIR",
                               testing::CircuitBuilder().resistor("R1", 1000, 1, 2).build()),
              "");

    const auto run = RunNodlux(GraphArgs((dir / "THREE.CIR").string(), dir));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> expected = ScreenNames(3);
    expected.insert(expected.end(), others.begin(), others.end());
    expected.insert(expected.end(), {"THREE.CIR", "g-12.png"});
    // The lists are compared position by position, so the names added at the end must be sorted
    // in; THREE.CIR, for one, comes before the lower-case names.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(DirectoryNames(dir.path()), expected);
}

// A directory takes the place of the third screen. Two screens come before it and four after it,
// so a run that replaced files until it met the obstacle would leave a mixed set behind.
TEST(GraphCommand, AScreenThatCannotBeReplacedLeavesTheOldSetAsItWas) {
    const TempDir dir;
    ASSERT_EQ(RunNodlux(GraphArgs(Fixture("DIVIDER.CIR").string(), dir)).exitCode, 0);
    ASSERT_EQ(DirectoryNames(dir.path()), ScreenNames(7));
    std::filesystem::remove(dir / "g-03.png");
    std::filesystem::create_directory(dir / "g-03.png");
    // The blocked screen gets an empty placeholder, which keeps position i here in step with
    // position i of ScreenNames.
    std::vector<std::string> old;
    for (const auto& name : ScreenNames(7))
        old.push_back(name == "g-03.png" ? "" : ReadBytes(dir / name));

    // The different end frequency matters: with the same sweep, a screen replaced by mistake could
    // have the same bytes as the old one and go unnoticed.
    const auto run = RunNodlux(GraphArgs(Fixture("DIVIDER.CIR").string(), dir, "20K"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find((dir / "g-03.png").string() + " is a directory"), std::string::npos)
        << run.err;
    EXPECT_EQ(DirectoryNames(dir.path()), ScreenNames(7));
    // Index 2 is g-03.png, now a directory with no bytes to compare.
    for (int i = 0; i < 7; ++i)
        if (i != 2) {
            EXPECT_EQ(ReadBytes(dir / ScreenNames(7)[i]), old[i]) << i;
        }
}

// Guards against temporaries with a predictable name. Opening such a name for writing would follow
// the link and overwrite the file it points to.
TEST(GraphCommand, ALinkPlantedWhereATemporaryMightGoChangesNothing) {
    const TempDir dir;
    testing::WriteBytes(dir / "VICTIM", "someone else's file");
    // The link target is a bare name, which resolves relative to the link's own directory and so
    // reaches the VICTIM file beside it. Eleven links are more than the seven screens need.
    for (const auto& name : ScreenNames(11))
        std::filesystem::create_symlink("VICTIM", dir / (name + ".part"));
    const auto run = RunNodlux(GraphArgs(Fixture("DIVIDER.CIR").string(), dir));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadBytes(dir / "VICTIM"), "someone else's file");
    for (const auto& name : ScreenNames(7)) EXPECT_TRUE(ReadPng(dir / name).ok) << name;
}

// All runs draw the same circuit with the same sweep, so it does not matter which of them puts its
// screens in place last.
TEST(GraphCommand, RunsWithOnePrefixAtOnceAllSucceedAndLeaveOneWholeSet) {
    const TempDir dir;
    std::vector<std::unique_ptr<testing::NodluxProcess>> runs;
    // Starts every process before the first wait. Waiting inside this loop would run them one
    // after another and test no overlap.
    for (int i = 0; i < 24; ++i)
        runs.push_back(std::make_unique<testing::NodluxProcess>(
            GraphArgs(Fixture("DIVIDER.CIR").string(), dir)));
    for (auto& process : runs) {
        const auto run = process->wait();
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    // The exact list also shows that none of the 24 runs left a temporary behind.
    EXPECT_EQ(DirectoryNames(dir.path()), ScreenNames(7));
    for (const auto& name : ScreenNames(7)) EXPECT_TRUE(ReadPng(dir / name).ok) << name;
}

// The graph command on circuit into dir, stopped once it has begun writing
// there and before it has ended (and, with beforeCommit, before any screen
// is in place), so that a signal sent to it then comes in the middle of its
// set however busy the machine is. A run that gets further first is let go
// and started again; null when none could be stopped in time.
std::unique_ptr<testing::NodluxProcess> StoppedWhileWriting(const std::string& circuit,
                                                            const TempDir& dir, bool beforeCommit) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Clears what the previous attempt wrote, since the name check below must see this run's
        // files alone. The caller's directory must therefore hold nothing it wants to keep.
        for (const auto& name : DirectoryNames(dir.path())) std::filesystem::remove(dir / name);
        // Has to be in place before the process starts, or the first file could be created unseen
        // and the wait would miss it.
        testing::CreationWatch writing(dir.path());
        auto process = std::make_unique<testing::NodluxProcess>(GraphArgs(circuit, dir));
        // No file within the time limit ends the whole search, not just this attempt, and the
        // caller sees null.
        if (!writing.wait(30000)) return nullptr;
        // Fails when the run has already ended. On success the process stands still, so the
        // listing taken next cannot change while it is examined.
        if (process->stop()) {
            const auto names = DirectoryNames(dir.path());
            // A temporary's name starts with .g- and a finished screen's with g-, so a single name
            // without the dot means that the set was already going into place. An empty directory
            // passes this check too.
            if (!beforeCommit || std::all_of(names.begin(), names.end(), [](const auto& name) {
                    return name.rfind(".g-", 0) == 0;
                }))
                return process;
        }
        // This run must have ended before the next attempt clears the directory, or files it wrote
        // late would mix with those of the new run.
        process->wait();
    }
    return nullptr;
}

TEST(GraphCommand, AnEndingSignalWhileScreensAreWrittenLeavesAWholeSetAndNoTemporaries) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const TempDir dir;
        // With false, the run may be caught before or after its first screens are in place; either
        // way it has to end with a whole set.
        const auto process = StoppedWhileWriting(Fixture("DIVIDER.CIR").string(), dir, false);
        ASSERT_TRUE(process) << "every run ended before it could be stopped";
        ::kill(process->pid(), sig);
        ::kill(process->pid(), SIGCONT);
        // A stopped process does not act on the signal yet: it stays pending and is delivered once
        // SIGCONT lets the process go on, in the middle of its writing.
        const auto run = process->wait();
        // The process must be reported as ended by the signal itself, not by an ordinary exit, and
        // yet all seven screens must be there.
        EXPECT_EQ(run.signal, sig) << run.exitCode << " " << run.err;
        EXPECT_EQ(DirectoryNames(dir.path()), ScreenNames(7));
        for (const auto& name : ScreenNames(7)) EXPECT_TRUE(ReadPng(dir / name).ok) << name;
    }
}

TEST(GraphCommand, TemporariesLeftByAKilledRunAreRemovedByTheNext) {
    const TempDir dir;
    {
        // Stopping before any screen is in place means that what the killed run leaves consists of
        // temporaries alone.
        const auto process = StoppedWhileWriting(Fixture("RC_LOWPASS.CIR").string(), dir, true);
        ASSERT_TRUE(process) << "every run got its screens in place before it could be stopped";
        ::kill(process->pid(), SIGKILL);
        // SIGKILL cannot be caught and also ends a stopped process, so it needs no SIGCONT and
        // gives the program no chance to clean up.
        EXPECT_EQ(process->wait().signal, SIGKILL);
    }
    const auto left = DirectoryNames(dir.path());
    // With nothing left behind, the rest of the test would pass without testing the removal.
    ASSERT_FALSE(left.empty());
    for (const auto& name : left) EXPECT_EQ(name.rfind(".g-", 0), 0u) << name;
    // A temporary of a writer still running stays.
    const std::string running = ".g-09.png." + std::to_string(::getpid()) + ".a1B2c3";
    // The number in the name is the id of this test process, which is alive, so the next run has
    // to take the file for a live writer's and keep it.
    testing::WriteBytes(dir / running, "being written");

    const auto run = RunNodlux(GraphArgs(Fixture("DIVIDER.CIR").string(), dir));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> expected = ScreenNames(7);
    // Goes to the front because a dot sorts before the letter g.
    expected.insert(expected.begin(), running);
    EXPECT_EQ(DirectoryNames(dir.path()), expected);
}

TEST(GraphCommand, SvgScreensAloneOrBesideThePngScreens) {
    const auto fixture = testing::AnalyseFixture("rc_lowpass");
    ASSERT_TRUE(fixture);
    // The expected documents are drawn within the test process, so the command's files are held to
    // the same bytes the library call gives.
    const std::vector<std::string> expected = SvgScreens(fixture->store, fixture->circuit.settings);
    ASSERT_EQ(expected.size(), 11u);
    // Has to describe the same analysis as the rc_lowpass fixture, or the byte comparison below
    // would fail.
    const std::vector<std::string> sweep = {"--start", "10", "--end", "100K", "--steps", "20"};
    // The word g stands for the prefix. Its full path is filled in further down, as the directory
    // does not exist until the case runs.
    const struct {
        std::vector<std::string> pictures;
        std::vector<std::string> names;
    } cases[] = {
        {{"--svg", "g"}, ScreenNames(11, ".svg")},
        {{"--svg", "g", "--png", "g"}, PngAndSvgNames(11, 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictures.size());
        const TempDir dir;
        std::vector<std::string> args = {"graph", Fixture("RC_LOWPASS.CIR").string()};
        args.insert(args.end(), sweep.begin(), sweep.end());
        for (const std::string& word : c.pictures)
            args.push_back(word == "g" ? (dir / "g").string() : word);
        const auto run = RunNodlux(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(DirectoryNames(dir.path()), c.names);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::string svg = ReadBytes(dir / ScreenNames(11, ".svg")[i]);
            EXPECT_EQ(svg, expected[i]) << i;
            const testing::ParsedSvg parsed = testing::ParseSvg(svg);
            // Must hold before elements[0] is read, since a document that failed to parse may have
            // no elements.
            ASSERT_TRUE(parsed.wellFormed) << i << ": " << parsed.error;
            EXPECT_EQ(parsed.elements[0].name, "svg");
            EXPECT_EQ(parsed.all("polyline").size(), 2u) << i; // the upper and the lower curve
        }
        // 22 names are 11 PNG and 11 SVG screens, so this picks the case that asked for both
        // kinds.
        if (c.names.size() == 22) {
            for (const auto& name : ScreenNames(11)) EXPECT_TRUE(ReadPng(dir / name).ok) << name;
        }
    }
}

// The id of a process that has ended.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    // Leaves at once with _exit, so the copy of the test program runs no exit handlers and does
    // not flush output buffers inherited from the parent.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The wait above has collected the child. Without it the child would remain as a zombie and
    // its id would still count as a process in use.
    return child;
}

// The second run asks for SVG alone, so the clean-up of older screens and of temporaries must keep
// to that kind.
TEST(GraphCommand, ANewSvgSetRemovesOlderSvgScreensBeyondItAndLeavesThePngSet) {
    const TempDir dir;
    ASSERT_EQ(
        RunNodlux({"graph", Fixture("RC_LOWPASS.CIR").string(), "--start", "10", "--end", "100K",
                   "--steps", "20", "--png", (dir / "g").string(), "--svg", (dir / "g").string()})
            .exitCode,
        0);
    ASSERT_EQ(DirectoryNames(dir.path()), PngAndSvgNames(11, 11));
    // Kept in screen order, so that position i can be compared with the same PNG after the second
    // run.
    std::vector<std::string> png;
    for (const auto& name : ScreenNames(11)) png.push_back(ReadBytes(dir / name));
    // Temporaries of a writer that was killed, one of each set.
    const std::string ended = "." + std::to_string(EndedProcess()) + ".a1B2c3";
    testing::WriteBytes(dir / (".g-05.svg" + ended), "left by a killed run");
    testing::WriteBytes(dir / (".g-05.png" + ended), "left by a killed run");
    ASSERT_EQ(WriteCircuitFile(dir / "THREE.CIR",
                               testing::CircuitBuilder().resistor("R1", 1000, 1, 2).build()),
              "");

    const auto run = RunNodlux({"graph", (dir / "THREE.CIR").string(), "--start", "100", "--end",
                                "10K", "--steps", "4", "--svg", (dir / "g").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> expected = PngAndSvgNames(11, 3);
    // Of the two temporaries only the SVG one may go. The PNG one stays although its writer has
    // ended, because this run writes no PNG set.
    expected.insert(expected.begin(), ".g-05.png" + ended);
    expected.push_back("THREE.CIR");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(DirectoryNames(dir.path()), expected);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(ReadBytes(dir / ScreenNames(11)[i]), png[i]) << i;
    for (const auto& name : ScreenNames(3, ".svg"))
        EXPECT_TRUE(testing::ParseSvg(ReadBytes(dir / name)).wellFormed) << name;
}

// Only screens that carry this program's mark are removed: a file of such a
// name from anyone else, a picture of the same kind included, stays with a
// warning.
TEST(GraphCommand, OlderScreensAreRemovedOnlyWhereTheyCarryTheProgramsMark) {
    const TempDir dir;
    ASSERT_EQ(
        RunNodlux({"graph", Fixture("RC_LOWPASS.CIR").string(), "--start", "10", "--end", "100K",
                   "--steps", "20", "--png", (dir / "g").string(), "--svg", (dir / "g").string()})
            .exitCode,
        0);
    for (const auto& name : PngAndSvgNames(11, 11)) {
        const std::string bytes = ReadBytes(dir / name);
        // Tests each checker on both kinds: it must accept its own format and reject the other, so
        // a checker that always says yes would fail.
        EXPECT_TRUE(name.ends_with(".png") ? IsMarkedPng(bytes) : IsMarkedSvg(bytes)) << name;
        EXPECT_FALSE(name.ends_with(".png") ? IsMarkedSvg(bytes) : IsMarkedPng(bytes)) << name;
    }
    // The same pictures without the mark, as another program might write them.
    const std::string png = ReadBytes(dir / "g-05.png");
    // The mark follows the 8-byte PNG signature and the 25-byte IHDR chunk, so it starts at 33. It
    // is 40 bytes long: length 4, type 4, text 28 and checksum 4. The type therefore stands at 37,
    // which the next line checks before anything is cut.
    const std::size_t markAt = 8 + 25, markSize = 4 + 4 + 28 + 4;
    ASSERT_EQ(png.substr(markAt + 4, 4), "tEXt");
    // Cutting out one whole chunk leaves a valid picture, as each PNG chunk carries its own
    // checksum and a tEXt chunk is optional.
    const std::string foreignPng = png.substr(0, markAt) + png.substr(markAt + markSize);
    std::string svg = ReadBytes(dir / "g-07.svg");
    const std::size_t comment = svg.find("<!--");
    ASSERT_NE(comment, std::string::npos);
    // Removes the comment together with the newline that ends its line. The end is a position, so
    // the start is subtracted to get a length.
    const std::string foreignSvg = svg.erase(comment, svg.find('\n', comment) + 1 - comment);
    // All four numbers lie above 3, so the three-screen run below does not replace these files but
    // meets them as older screens. They cover a picture without the mark, plain text and an empty
    // file.
    const struct {
        const char* name;
        std::string bytes;
    } foreign[] = {
        {"g-05.png", foreignPng},
        {"g-07.svg", foreignSvg},
        {"g-09.png", "a text of the user's"},
        {"g-11.svg", ""},
    };
    for (const auto& file : foreign) testing::WriteBytes(dir / file.name, file.bytes);
    ASSERT_TRUE(testing::ParseSvg(foreignSvg).wellFormed);
    ASSERT_TRUE(ReadPng(dir / "g-05.png").ok); // still a picture, only not this program's
    ASSERT_EQ(WriteCircuitFile(dir / "THREE.CIR",
                               testing::CircuitBuilder().resistor("R1", 1000, 1, 2).build()),
              "");

    const auto run =
        RunNodlux({"graph", (dir / "THREE.CIR").string(), "--start", "100", "--end", "10K",
                   "--steps", "4", "--png", (dir / "g").string(), "--svg", (dir / "g").string()});
    // Files left in place are a matter for warnings only, so the status is still 0.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> expected = PngAndSvgNames(3, 3);
    for (const auto& file : foreign) {
        expected.push_back(file.name);
        EXPECT_EQ(ReadBytes(dir / file.name), file.bytes) << file.name;
    }
    expected.push_back("THREE.CIR");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(DirectoryNames(dir.path()), expected);
    // The PNG warnings come first, in the order of the screens.
    EXPECT_EQ(run.err, "nodlux graph: warning: " + (dir / "g-05.png").string() +
                           " is not a screen this program wrote: left as it is\n" +
                           "nodlux graph: warning: " + (dir / "g-09.png").string() +
                           " is not a screen this program wrote: left as it is\n" +
                           "nodlux graph: warning: " + (dir / "g-07.svg").string() +
                           " is not a screen this program wrote: left as it is\n" +
                           "nodlux graph: warning: " + (dir / "g-11.svg").string() +
                           " is not a screen this program wrote: left as it is\n");
}

TEST(GraphCommand, AnSvgScreenThatCannotBeReplacedLeavesBothOlderSetsAsTheyWere) {
    const TempDir dir;
    // Writes both kinds from one run. Only the end frequency varies, so the second set can be told
    // from the first.
    const auto both = [&](const char* end) {
        return RunNodlux({"graph", Fixture("DIVIDER.CIR").string(), "--start", "100", "--end", end,
                          "--steps", "4", "--png", (dir / "g").string(), "--svg",
                          (dir / "g").string()});
    };
    ASSERT_EQ(both("10K").exitCode, 0);
    ASSERT_EQ(DirectoryNames(dir.path()), PngAndSvgNames(7, 7));
    // The obstacle is in the SVG set only. If the PNG screens were put in place before it was
    // noticed, the comparison at the end would find them changed.
    std::filesystem::remove(dir / "g-03.svg");
    std::filesystem::create_directory(dir / "g-03.svg");
    // Keyed by name and without the blocked screen, which is a directory and has no bytes to keep.
    std::map<std::string, std::string> old;
    for (const auto& name : PngAndSvgNames(7, 7))
        if (name != "g-03.svg") old[name] = ReadBytes(dir / name);

    const auto run = both("20K");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find((dir / "g-03.svg").string() + " is a directory"), std::string::npos)
        << run.err;
    EXPECT_EQ(DirectoryNames(dir.path()), PngAndSvgNames(7, 7));
    for (const auto& [name, bytes] : old) EXPECT_EQ(ReadBytes(dir / name), bytes) << name;
}

} // namespace
} // namespace nodlux
