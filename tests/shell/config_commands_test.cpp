#include "shell/commands.h"

#include "../editing/editing_keys.h"
#include "shell/main_menu.h"
#include "shell/settings_file.h"
#include "support/program_harness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace nodlux {
namespace {

using testing::ProgramHarness;
using testing::Resistors;
using testing::TempDir;
using testing::WithCircuitAtFirstMenu;

TEST(ConfigCommand, ReturnLossAndImpedancesAreCoupledBothWays) {
    ProgramHarness h;
    Settings& settings = h.program->circuit.settings;
    ConfigCommand(*h.program, ConfigItem::ReturnLoss); // ReturnLoss on switches Impedances on
    EXPECT_TRUE(settings.returnLoss);
    EXPECT_TRUE(settings.impedances);
    ConfigCommand(*h.program, ConfigItem::ReturnLoss); // ReturnLoss off leaves Impedances on
    EXPECT_FALSE(settings.returnLoss);
    EXPECT_TRUE(settings.impedances);
    // ReturnLoss has to be on again first, or switching Impedances off would have nothing to take
    // with it.
    ConfigCommand(*h.program, ConfigItem::ReturnLoss);
    ConfigCommand(*h.program, ConfigItem::Impedances); // Impedances off switches ReturnLoss off
    EXPECT_FALSE(settings.returnLoss);
    EXPECT_FALSE(settings.impedances);
}

TEST(ConfigCommand, TogglesShowInTheMenuAtOnce) {
    ProgramHarness h;
    h.passTitle();
    // Config, Format; Config, Sweep; Config, Tolerance; Config, Beep; then look.
    h.terminal.pushKeys({'c', 'f', 'c', 's', 'c', 't', 'c', 'b', 'c'});
    h.run();
    const Program& program = *h.program;
    EXPECT_EQ(program.circuit.settings.format, ImpedanceFormat::Cartesian);
    EXPECT_EQ(program.circuit.settings.sweep, SweepKind::Linear);
    EXPECT_TRUE(program.circuit.settings.toleranceEntries);
    EXPECT_FALSE(program.circuit.settings.beep);
    const struct {
        int row;
        const char* item;
    } shown[] = {{3, "Format               Cartesian"},
                 {8, "Sweep                   Linear"},
                 {9, "Tolerance                   On"},
                 {10, "Beep                       Off"}};
    for (const auto& expected : shown)
        EXPECT_TRUE(h.terminal.textAt(17, expected.row, expected.item)) << expected.item;
}

// The Config box's rows of the two choices, and their texts by value.
constexpr int kModelsRow = 11, kDrawsRow = 12;

TEST(ConfigCommand, ProgramChoicesSwitchShowAndAreKeptInTheSettingsFile) {
    TempDir dir;
    const std::filesystem::path file = dir / "nodlux/settings.toml";
    {
        ProgramHarness h;
        h.program->settingsFile = file;
        h.passTitle();
        h.terminal.pushKeys({'c', 'd'}); // Config, Device Models
        // Config, down to Tolerance Draws (the T is Tolerance's), Enter.
        h.terminal.pushKey('c');
        for (int i = 0; i < 9; ++i) h.terminal.pushKey(keys::kDown);
        h.terminal.pushKeys({keys::kEnter, 'c'});
        h.run();
        const Program& program = *h.program;
        EXPECT_EQ(program.choices,
                  (ModelChoices{DeviceModels::SinglePole, ToleranceDraws::PerCircuit}));
        EXPECT_TRUE(h.terminal.textAt(17, kModelsRow, "Device Models      Single pole"));
        EXPECT_TRUE(h.terminal.textAt(17, kDrawsRow, "Tolerance Draws    Per circuit"));
        EXPECT_FALSE(program.flags.circuitChanged);
        EXPECT_EQ(program.circuit.settings, Settings{}); // the circuit's settings are apart
        EXPECT_EQ(testing::ReadBytes(file), SettingsText(program.choices));
    }
    // A new session starts with them.
    ProgramHarness h;
    h.program->settingsFile = file;
    h.passTitle();
    h.terminal.pushKey('c');
    h.run();
    EXPECT_EQ(h.program->choices.models, DeviceModels::SinglePole);
    EXPECT_TRUE(h.terminal.textAt(17, kDrawsRow, "Tolerance Draws    Per circuit"));
}

TEST(ConfigCommand, ADamagedSettingsFileIsNamedAtStartAndLeftAlone) {
    TempDir dir;
    const std::filesystem::path file = dir / "settings.toml";
    const std::string damaged = "device_models = \"single-pole\"\ntolerance_draws = {\n";
    testing::WriteBytes(file, damaged);
    testing::WriteBytes(dir / "MINE.CIR", "the user's own");
    ProgramHarness h;
    h.program->settingsFile = file;
    bool named = false;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        named = named || terminal.textAt(1, 25, "settings.toml not used, defaults apply: line 2:");
    };
    h.passTitle();
    h.terminal.pushKeys({' ', 'c'}); // a key for the message, then Config
    h.run();
    EXPECT_TRUE(named);
    EXPECT_TRUE(h.program->choices.isDefault());
    EXPECT_TRUE(h.terminal.textAt(17, kModelsRow, "Device Models           Stored"));
    EXPECT_EQ(testing::ReadBytes(file), damaged);
    EXPECT_EQ(testing::ReadBytes(dir / "MINE.CIR"), "the user's own");
}

// A settings file that could not be read is the user's to mend: a Config
// change holds for this run, the status line says so, and the file stays.
TEST(ConfigCommand, AfterAnUnreadSettingsFileChangesHoldForThisRunOnly) {
    const struct {
        const char* what;
        std::string text; // none: a folder of that name
    } cases[] = {
        {"a line that does not parse", "device_models = \"single-pole\"\ntolerance_draws = {\n"},
        {"a value it does not know", "device_models = \"two-pole\"\n"},
        {"larger than a settings file", std::string(70 * 1024, '#')},
        {"a folder", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::filesystem::path file = dir / "settings.toml";
        if (c.text.empty()) {
            std::filesystem::create_directory(file);
            testing::WriteBytes(file / "inside", "kept");
        } else {
            testing::WriteBytes(file, c.text);
        }
        ProgramHarness h;
        h.program->settingsFile = file;
        bool told = false;
        h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            told = told || terminal.rowContains(25, "For this run only: settings.toml could not "
                                                    "be read and is left as it is");
        };
        h.passTitle();
        // A key for the start's message; Config, Device Models, a key for the
        // message; Config, Tolerance Draws (the T is Tolerance's), a key.
        h.terminal.pushKeys({' ', 'c', 'd', ' ', 'c'});
        for (int i = 0; i < 9; ++i) h.terminal.pushKey(keys::kDown);
        h.terminal.pushKeys({keys::kEnter, ' ', 'c'});
        h.run();
        EXPECT_TRUE(told);
        EXPECT_EQ(h.program->choices,
                  (ModelChoices{DeviceModels::SinglePole, ToleranceDraws::PerCircuit}));
        EXPECT_TRUE(h.terminal.rowContains(kModelsRow, "Device Models      Single pole"));
        if (c.text.empty())
            EXPECT_EQ(testing::ReadBytes(file / "inside"), "kept");
        else
            EXPECT_EQ(testing::ReadBytes(file), c.text);
    }
}

TEST(ConfigCommand, AnUnwritableSettingsFileIsNamedAndTheChoiceHolds) {
    TempDir dir;
    testing::WriteBytes(dir / "nodlux", "not a folder");
    ProgramHarness h;
    h.program->settingsFile = dir / "nodlux/settings.toml";
    bool named = false;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        named = named || terminal.textAt(13, 25, "Settings not saved");
    };
    h.passTitle();
    h.terminal.pushKeys({'c', 'd', ' ', 'c'}); // a key for the message
    h.run();
    EXPECT_TRUE(named);
    EXPECT_EQ(h.program->choices.models, DeviceModels::SinglePole);
    EXPECT_TRUE(h.terminal.textAt(17, kModelsRow, "Device Models      Single pole"));
    EXPECT_EQ(testing::ReadBytes(dir / "nodlux"), "not a folder");
}

TEST(ConfigCommand, ReferenceImpedanceDialogue) {
    const struct {
        const char* real;
        const char* imaginary;
        double r, x;
    } cases[] = {
        {"-75", "-25", 75, -25},      // the real part is taken by magnitude
        {"0", "0", 1.0e8, 0},         // 0 keeps the old real part (and says so); 0 is a reactance
        {"1m", "", 1.0e6, 0},         // upper-cased as typed: M is mega
        {"50123456", "", 5012345, 0}, // at most 7 characters are taken
    };
    for (const auto& c : cases) {
        ProgramHarness h;
        h.terminal.pushText(c.real);
        h.terminal.pushKey(keys::kEnter);
        // Only the refused 0 brings up a notice that waits for a key. Without this space the
        // notice would take the first key meant for the imaginary part.
        if (std::string_view(c.real) == "0") h.terminal.pushKey(' '); // ends the notice
        h.terminal.pushText(c.imaginary);
        h.terminal.pushKey(keys::kEnter);
        ConfigCommand(*h.program, ConfigItem::Generator);
        EXPECT_DOUBLE_EQ(h.program->circuit.references.generatorR, c.r) << c.real;
        EXPECT_DOUBLE_EQ(h.program->circuit.references.generatorX, c.x) << c.imaginary;
        // Setting the generator must leave the load's reference at its starting value.
        EXPECT_EQ(h.program->circuit.references.loadR, 1.0e8);
    }
}

// An answer that does not read as a value, or a real part of 0, keeps the
// old value and says why on the status line.
TEST(ConfigCommand, AnAnswerThatIsNoValueKeepsTheOldOneAndSaysWhy) {
    const struct {
        const char* real;
        const char* imaginary;
        const char* notice;
        double r, x;
    } cases[] = {
        {"75 ohm", "", "Real Part: 75 OHM is not a value, the old value is kept", 50, 10},
        {"0", "", "Real Part: 0 ohm is no reference, the old value is kept", 50, 10},
        {"75", "5 ohm", "Imaginary Part: 5 OHM is not a value, the old value is kept", 75, 10},
        {"4k7m", "", "Real Part: 4K7M is not a value, the old value is kept", 50, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.real);
        ProgramHarness h;
        h.program->circuit.references.generatorR = 50;
        h.program->circuit.references.generatorX = 10;
        std::string notice;
        std::string typed = c.real;
        for (char& ch : typed) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        bool spaced = false; // a blank between the prompt and what is typed
        h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            if (notice.empty() && terminal.rowContains(25, "old value"))
                notice = terminal.rowText(25);
            spaced = spaced || terminal.textAt(44, 6, "Impedance Real Part " + typed);
        };
        const bool realRefused = std::string_view(c.notice).starts_with("Real");
        h.terminal.pushText(c.real);
        h.terminal.pushKey(keys::kEnter);
        if (realRefused) h.terminal.pushKey(' '); // ends the notice
        h.terminal.pushText(c.imaginary);
        h.terminal.pushKey(keys::kEnter);
        if (!realRefused) h.terminal.pushKey(' ');
        ConfigCommand(*h.program, ConfigItem::Generator);
        EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
        EXPECT_TRUE(spaced);
        EXPECT_EQ(h.program->circuit.references.generatorR, c.r);
        EXPECT_EQ(h.program->circuit.references.generatorX, c.x);
    }
}

TEST(ConfigCommand, LoadPromptsAndEscKeepsEachPart) {
    ProgramHarness h;
    Program& program = *h.program;
    program.circuit.references.loadX = 12;
    bool realPrompt = false, imaginaryPrompt = false;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        realPrompt =
            realPrompt || terminal.textAt(22, 6, "Enter Output Referance Impedance Real Part");
        imaginaryPrompt = imaginaryPrompt ||
                          terminal.textAt(22, 7, "Enter Output Referance Impedance Imaginary Part");
    };
    h.terminal.pushText("600");
    h.terminal.pushKey(keys::kEnter);
    h.terminal.pushText("99");
    h.terminal.pushKey(keys::kEsc);
    ConfigCommand(program, ConfigItem::Load);
    EXPECT_TRUE(realPrompt);
    EXPECT_TRUE(imaginaryPrompt);
    EXPECT_EQ(program.circuit.references.loadR, 600);
    EXPECT_EQ(program.circuit.references.loadX, 12);
    EXPECT_TRUE(h.terminal.textAt(23, 1, "Set Up Output Reference"));
}

// Every setting is saved with the circuit, so a Config command that alters one
// is an unsaved change Quit asks about; one that leaves it as it was is not.
TEST(ConfigCommand, AChangedSettingIsAnUnsavedChange) {
    constexpr int kEnter = keys::kEnter, kEsc = keys::kEsc;
    const struct {
        const char* what;
        std::initializer_list<int> keys;
        bool changed;
    } cases[] = {
        {"Format", {'c', 'f'}, true},
        {"ReturnLoss", {'c', 'r'}, true},
        {"Impedances", {'c', 'i'}, true},
        {"Sweep", {'c', 's'}, true},
        {"Tolerance", {'c', 't'}, true},
        {"Beep", {'c', 'b'}, true},
        {"Generator resistance", {'c', 'g', '7', '5', kEnter, kEnter}, true},
        {"Generator reactance", {'c', 'g', kEnter, '-', '2', '5', kEnter}, true},
        {"Generator typed as it was", {'c', 'g', '5', '0', kEnter, '0', kEnter}, false},
        {"Generator resistance 0 keeps it", {'c', 'g', '0', kEnter, ' ', kEnter}, false},
        {"Generator left with Esc", {'c', 'g', kEsc, kEsc}, false},
        {"Load resistance", {'c', 'l', '6', '0', '0', kEnter, kEnter}, true},
        {"Load typed as it was", {'c', 'l', '1', '0', '0', 'm', kEnter, kEnter}, false},
        {"Load left with Esc", {'c', 'l', kEsc, kEsc}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramHarness h;
        h.passTitle();
        Circuit circuit = Resistors({{1, 2}, {2, 0}});
        circuit.references.generatorR = 50;
        bool quitAsked = false;
        WithCircuitAtFirstMenu(h, circuit, [&](const MemoryTerminal& terminal) {
            quitAsked = quitAsked || terminal.textAt(1, 25, "All changes Lost y/(n) ");
        });
        h.terminal.pushKeys(c.keys);
        h.terminal.pushKeys({'f', 'q'});
        // Asked, Quit waits for an answer the script does not hold.
        EXPECT_EQ(h.run(), c.changed ? -1 : 0);
        EXPECT_EQ(quitAsked, c.changed);
    }
}

} // namespace
} // namespace nodlux
