#include "ui/file_picker.h"

#include "ui/keys.h"
#include "ui/memory_terminal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace nodlux {
namespace {

namespace fs = std::filesystem;
using namespace keys;

const std::string kLongName = "a_very_long_circuit_file_name_that_cannot_fit_the_window.cir";

// A directory of mixed-case names:
//   Sub/ (deep.cir), alpha/ (empty), .hidden.cir, FILTER.CIR, filter.cir,
//   amp.Cir, notes.txt, zz.cirx and a name too long for the window.
class FilePickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = (fs::temp_directory_path() /
                ("nodlux_picker_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .lexically_normal();
        fs::remove_all(root);
        fs::create_directories(root / "Sub");
        fs::create_directories(root / "alpha");
        for (const std::string& n : {std::string("FILTER.CIR"), std::string("filter.cir"),
                                     std::string("amp.Cir"), std::string("notes.txt"),
                                     std::string("zz.cirx"), std::string(".hidden.cir"), kLongName})
            std::ofstream(root / n) << "x";
        std::ofstream(root / "Sub" / "deep.cir") << "x";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The list rows of the window as they stood when the picker first waited.
    std::vector<std::string> Listed() const {
        std::vector<std::string> lines;
        for (int row = 5; row <= 20; ++row) {
            std::string line;
            for (int col = 19; col <= 61; ++col) {
                const char32_t ch = first[static_cast<std::size_t>((row - 1) * 80 + col - 1)].ch;
                line += ch == U'…' ? std::string("…") : std::string(1, static_cast<char>(ch));
            }
            const std::size_t end = line.find_last_not_of(' ');
            line = end == std::string::npos ? "" : line.substr(1, end);
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }
    int Pick(std::vector<int> script, fs::path start = {}) {
        for (const int k : script) terminal.pushKey(k);
        toolkit.SetIdleHook([this] {
            if (first.empty())
                for (int row = 1; row <= 25; ++row)
                    for (int col = 1; col <= 80; ++col) first.push_back(terminal.cell(col, row));
            rows25.push_back(terminal.rowText(25));
            rows21.push_back(terminal.rowText(21));
            if (onWait) onWait();
        });
        int status = -1;
        PickFile(toolkit, name, "*.CIR", status, start.empty() ? root : start);
        EXPECT_EQ(terminal.pendingKeys(), 0u);
        EXPECT_EQ(toolkit.OpenWindowCount(), 0);
        return status;
    }

    fs::path root;
    MemoryTerminal terminal;
    Toolkit toolkit{terminal};
    fs::path name = "unchanged";
    std::vector<Cell> first;
    std::vector<std::string> rows25, rows21;
    std::function<void()> onWait;
};

TEST_F(FilePickerTest, ListsDirectoriesThenMatchingFilesWithoutRegardToCase) {
    EXPECT_EQ(Pick({kEsc}), kPickFileCancelled);
    EXPECT_EQ(name, "unchanged");
    const std::vector<std::string> expected = {
        "../",     "alpha/",     "Sub/",      "a_very_long_circuit_file_name_that_canno…",
        "amp.Cir", "FILTER.CIR", "filter.cir"};
    EXPECT_EQ(Listed(), expected);
    // The directory is named on the top frame (cut at its start when long).
    std::string top;
    for (int col = 19; col <= 61; ++col) top += static_cast<char>(first[3 * 80 + col - 1].ch);
    const std::string folder = root.filename().string();
    EXPECT_NE(top.find(folder.substr(folder.size() - 12) + " "), std::string::npos) << top;
    EXPECT_EQ(terminal.rowText(4).find(folder.substr(folder.size() - 12)), std::string::npos)
        << "the screen comes back";
}

TEST_F(FilePickerTest, EnterPicksAFileOrEntersADirectory) {
    const struct {
        std::vector<int> keys;
        fs::path picked;
    } cases[] = {
        {{'f', kEnter}, root / "FILTER.CIR"},
        {{'f', 'F', kEnter}, root / "filter.cir"},
        {{kEnd, kEnter}, root / "filter.cir"},
        {{kEnd, kUp, kUp, kEnter}, root / "amp.Cir"},
        {{kPgDn, kPgUp, kDown, kDown, kDown, kEnter}, root / kLongName},
        // Into Sub, out through "..", where Sub is highlighted, and in again.
        {{'s', kEnter, kEnter, kEnter, 'd', kEnter}, root / "Sub" / "deep.cir"},
        {{'s', kEnter, kHome, kEnter, 'a', 'a', kEnter}, root / "amp.Cir"},
    };
    for (const auto& c : cases) {
        name = "unchanged";
        EXPECT_EQ(Pick(c.keys), kPickFileChosen);
        EXPECT_EQ(name, c.picked);
    }
}

TEST_F(FilePickerTest, AFolderWithoutMatchingFilesSaysSo) {
    // alpha holds no files; ".." still leads out of it.
    EXPECT_EQ(Pick({'a', kEnter, kEnter, 'f', kEnter}), kPickFileChosen);
    EXPECT_EQ(name, root / "FILTER.CIR");
    ASSERT_EQ(rows21.size(), 5u);
    EXPECT_EQ(rows21[1].find("Nothing to pick"), std::string::npos);
    EXPECT_NE(rows21[2].find(" Nothing to pick: no *.CIR files "), std::string::npos);
    EXPECT_EQ(rows21[3].find("Nothing to pick"), std::string::npos);
}

TEST_F(FilePickerTest, AnUnreadableDirectoryFailsClosed) {
    // Neither a file nor a vanished directory can be read, not even as root.
    const fs::path cases[] = {root / "notes.txt", root / "gone"};
    for (const fs::path& start : cases) {
        rows25.clear();
        name = "unchanged";
        const std::string before = terminal.rowText(25);
        EXPECT_EQ(Pick({' '}, start), kPickFileUnreadable);
        EXPECT_EQ(name, "unchanged");
        ASSERT_EQ(rows25.size(), 1u);
        EXPECT_NE(rows25[0].find("Cannot read directory "), std::string::npos);
        EXPECT_NE(rows25[0].find(start.filename().string() + " - press any key"),
                  std::string::npos);
        EXPECT_EQ(terminal.rowText(25), before);
    }
}

TEST_F(FilePickerTest, ADirectoryVanishingUnderThePicker) {
    // Sub goes while the list shows it: entering it is refused and the
    // picker stays where it was.
    onWait = [this] { fs::remove_all(root / "Sub"); };
    EXPECT_EQ(Pick({'s', kEnter, ' ', 'f', kEnter}), kPickFileChosen);
    EXPECT_EQ(name, root / "FILTER.CIR");
    ASSERT_EQ(rows25.size(), 5u);
    EXPECT_NE(rows25[2].find("Cannot read directory "), std::string::npos);
    EXPECT_NE(rows25[2].find("Sub - press any key"), std::string::npos);

    // The whole tree goes while the picker is inside it: nothing can be read.
    fs::create_directories(root / "Sub");
    int waits = 0;
    onWait = [&] {
        if (++waits == 3) fs::remove_all(root);
    };
    rows25.clear();
    name = "unchanged";
    EXPECT_EQ(Pick({'s', kEnter, kEnter, ' '}), kPickFileUnreadable);
    EXPECT_EQ(name, "unchanged");
}

TEST(FileHelpers, MasksNamesAndExistence) {
    const struct {
        const char* name;
        const char* mask;
        bool matches;
    } masks[] = {
        {"filter.cir", "*.CIR", true},
        {"FILTER.CIR", "*.cir", true},
        {"a.Cir", "*.CIR", true},
        {"a.cirx", "*.CIR", false},
        {"cir", "*.CIR", false},
        {".cir", "*.CIR", true},
        {"a.b.cir", "*.CIR", true},
        {"r1.trn", "R?.TRN", true},
        {"r12.trn", "R?.TRN", false},
        {"anything", "*", true},
        {"", "*", true},
        {"ab", "a*b*", true},
    };
    for (const auto& m : masks) EXPECT_EQ(MaskMatches(m.name, m.mask), m.matches) << m.name;

    const struct {
        const char* path;
        const char* name;
    } names[] = {{"C:\\WORK\\FILTER.CIR", "FILTER.CIR"},
                 {"/home/u/filter.cir", "filter.cir"},
                 {"A:X.CIR", "X.CIR"},
                 {"plain", "plain"},
                 {"/dir/", ""}};
    for (const auto& n : names) EXPECT_EQ(FileNamePart(n.path), n.name) << n.path;

    const fs::path dir =
        fs::temp_directory_path() / ("nodlux_exists_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "f.cir") << "x";
    EXPECT_TRUE(FileExists(dir / "f.cir"));
    EXPECT_FALSE(FileExists(dir / "g.cir"));
    EXPECT_FALSE(FileExists(dir));
    fs::remove_all(dir);
}

} // namespace
} // namespace nodlux
