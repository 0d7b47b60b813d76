/*
 * Checks that the model choices and the mask file name survive the trip to disk and back, and that
 * trouble on the way ends in the defaults or a refusal, with a reason. WriteSettingsFile reports
 * through a string, empty on success, while ReadSettingsFile returns the values together with such
 * a reason. SettingsText joins the two: the bytes on disk are compared with it, and its wording is
 * pinned by literal lines. The tests that touch the disk work in a TempDir of their own, so none
 * depends on what another left behind.
 */
#include "shell/settings_file.h"

#include "support/scoped_variable.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace nodlux {
namespace {

using testing::ReadBytes;
using testing::ScopedVariable;
using testing::TempDir;
using testing::WriteBytes;

// Differs from the defaults in both fields, so a read that quietly fell back to them cannot pass
// for a good one.
constexpr ModelChoices kBothOther{DeviceModels::SinglePole, ToleranceDraws::PerCircuit};

TEST(SettingsFile, PathFromXdgConfigHomeElseHome) {
    const struct {
        const char* xdg;
        const char* home;
        const char* path;
    } cases[] = {
        {"/cfg", "/home/ada", "/cfg/nodlux/settings.toml"},
        {"relative/cfg", "/home/ada", "/home/ada/.config/nodlux/settings.toml"},
        {"", "/home/ada", "/home/ada/.config/nodlux/settings.toml"},
        {nullptr, "/home/ada", "/home/ada/.config/nodlux/settings.toml"},
        {nullptr, nullptr, ""},
        {nullptr, "home", ""},
    };
    for (const auto& c : cases) {
        // The second case expects another path than the first, so the variables have to be read
        // afresh on each call, not remembered.
        const ScopedVariable xdg("XDG_CONFIG_HOME", c.xdg);
        const ScopedVariable home("HOME", c.home);
        EXPECT_EQ(SettingsFilePath().string(), c.path)
            << (c.xdg ? c.xdg : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

TEST(SettingsFile, WrittenChoicesReadBackAndAMissingFileGivesTheDefaults) {
    TempDir dir;
    const std::filesystem::path path = dir / "config/nodlux/settings.toml";
    // Read before anything is written: a missing file, here in a missing folder, is no fault and
    // leaves the reason empty.
    const SettingsRead missing = ReadSettingsFile(path);
    EXPECT_TRUE(missing.choices.isDefault());
    EXPECT_EQ(missing.reason, "");
    // The defaults, then one field changed at a time, then both. They share one path, so from the
    // second on a write replaces an existing file.
    const ModelChoices all[] = {{},
                                {DeviceModels::SinglePole, ToleranceDraws::PerPoint},
                                {DeviceModels::Stored, ToleranceDraws::PerCircuit},
                                kBothOther};
    for (const ModelChoices& choices : all) {
        // A failed write ends the test, as the checks below would otherwise judge the file of the
        // round before.
        ASSERT_EQ(WriteSettingsFile(path, choices), ""); // the folders are made
        EXPECT_EQ(ReadBytes(path), SettingsText(choices));
        const SettingsRead read = ReadSettingsFile(path);
        EXPECT_EQ(read.choices, choices);
        EXPECT_EQ(read.reason, "");
    }
    // A round trip would still pass if writer and reader changed a word together. These literals
    // would not, and files already on disk depend on them.
    EXPECT_NE(SettingsText(kBothOther).find("device_models = \"single-pole\"\n"),
              std::string::npos);
    EXPECT_NE(SettingsText(kBothOther).find("tolerance_draws = \"per-circuit\"\n"),
              std::string::npos);
    // Nothing but the file is left in its folder: no temporary.
    int entries = 0;
    // Four writes have gone by, so a single temporary left behind would already make the count 2.
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(path.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// The mask file: a line only when there is one, read back whatever its
// name holds (quotes, backslashes, a tab, letters beyond ASCII).
TEST(SettingsFile, TheMaskFileIsWrittenWhenThereIsOneAndReadBack) {
    TempDir dir;
    const std::filesystem::path path = dir / "settings.toml";
    // A quote or backslash copied as it stands would end or alter the quoted value, so the second
    // name comes back whole only if the writer escapes it and the reader undoes that.
    for (const std::string& mask :
         {std::string("/home/ada/FILTER.TOML"), std::string("/a \"b\"\\c\td/Méthode.toml")}) {
        SCOPED_TRACE(mask);
        ASSERT_EQ(WriteSettingsFile(path, kBothOther, mask), "");
        EXPECT_EQ(ReadBytes(path), SettingsText(kBothOther, mask));
        // Searching backwards from position 0 can match only at the start: the mask line follows
        // the choices and leaves their text as it is.
        EXPECT_EQ(ReadBytes(path).rfind(SettingsText(kBothOther), 0), 0u);
        const SettingsRead read = ReadSettingsFile(path);
        EXPECT_EQ(read.reason, "");
        EXPECT_EQ(read.choices, kBothOther);
        EXPECT_EQ(read.maskFile, mask);
    }
    // Saving without a mask must drop the line of the save before, not carry it over.
    ASSERT_EQ(WriteSettingsFile(path, kBothOther), "");
    EXPECT_EQ(ReadSettingsFile(path).maskFile, "");
    EXPECT_EQ(ReadBytes(path).find("mask_file"), std::string::npos);
    WriteBytes(path, "mask_file = 3\n");
    const SettingsRead refused = ReadSettingsFile(path);
    EXPECT_EQ(refused.reason, "mask_file is not a file name in quotes");
    EXPECT_EQ(refused.maskFile, "");
}

TEST(SettingsFile, KeysItDoesNotKnowArePassedOver) {
    TempDir dir;
    WriteBytes(dir / "settings.toml", "colour = 3\n[later]\nx = 1\n"
                                      "device_models = \"stored\"\n");
    // The key under [later] is not the top-level one.
    EXPECT_TRUE(ReadSettingsFile(dir / "settings.toml").choices.isDefault());
    // An unknown key ahead of a known one neither stops the reading nor counts as damage, and the
    // choice the file leaves out keeps its default.
    WriteBytes(dir / "settings.toml", "colour = 3\ntolerance_draws = \"per-circuit\"\n");
    const SettingsRead read = ReadSettingsFile(dir / "settings.toml");
    EXPECT_EQ(read.reason, "");
    EXPECT_EQ(read.choices.draws, ToleranceDraws::PerCircuit);
    EXPECT_EQ(read.choices.models, DeviceModels::Stored);
}

// Reading is all or nothing: where one key is good and one bad, the valid single-pole is dropped
// too, so half a file is never applied.
TEST(SettingsFile, ADamagedFileGivesTheDefaultsAndAReasonAndStaysAsItWas) {
    const struct {
        const char* what;
        // A std::string with a given length, because the binary case starts with a zero byte that
        // would end a C string. Its 9 bytes are the three escapes, the blank, four letters and the
        // literal's closing zero. The large case is a valid TOML comment of 71683 bytes, so
        // nothing but its size (the limit is 65536) can refuse it.
        std::string bytes;
        const char* reason; // a part of it
    } cases[] = {
        {"unknown word", "device_models = \"single pole\"\n",
         "device_models is not \"stored\" or \"single-pole\""},
        {"not a text", "tolerance_draws = 2\n",
         "tolerance_draws is not \"per-point\" or \"per-circuit\""},
        {"one good key, one bad", "device_models = \"single-pole\"\ntolerance_draws = \"each\"\n",
         "tolerance_draws is not"},
        {"broken TOML", "device_models = \"single-pole\"\ntolerance_draws = [\n", "line 2: "},
        {"unterminated text", "device_models = \"single-pole\n", "line 1: "},
        {"binary bytes", std::string("\x00\xff\xfe junk", 9), "line 1: "},
        {"a key twice", "device_models = \"single-pole\"\ndevice_models = \"stored\"\n",
         "line 2: "},
        {"too large", "# " + std::string(70 * 1024, 'x') + "\n", "larger than 64 KiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::filesystem::path path = dir / "settings.toml";
        WriteBytes(path, c.bytes);
        WriteBytes(dir / "circuit.CIR", "other file");
        const SettingsRead read = ReadSettingsFile(path);
        EXPECT_TRUE(read.choices.isDefault());
        EXPECT_NE(read.reason.find(c.reason), std::string::npos) << read.reason;
        // The user may want to mend the damaged file by hand, so reading must not rewrite it, nor
        // touch its neighbour.
        EXPECT_EQ(ReadBytes(path), c.bytes);
        EXPECT_EQ(ReadBytes(dir / "circuit.CIR"), "other file");
    }
    TempDir dir;
    // Something is there but cannot be read as a file, so unlike a missing file it has to give a
    // reason.
    std::filesystem::create_directory(dir / "settings.toml");
    const SettingsRead directory = ReadSettingsFile(dir / "settings.toml");
    EXPECT_TRUE(directory.choices.isDefault());
    EXPECT_NE(directory.reason.find("is a directory"), std::string::npos) << directory.reason;
}

TEST(SettingsFile, MessagesNameTheFileAndTheReason) {
    EXPECT_EQ(SettingsUnusedMessage("/cfg/nodlux/settings.toml", "line 2: bad"),
              "Settings file /cfg/nodlux/settings.toml not used (line 2: bad): the defaults apply");
    EXPECT_EQ(SettingsUnusedStatus("/cfg/nodlux/settings.toml", "line 2: bad"),
              "settings.toml not used, defaults apply: line 2: bad");
    // The fixed words take 40 characters, so with a reason of 100 the line would be 140 long; it
    // is cut to 78.
    EXPECT_EQ(SettingsUnusedStatus("/cfg/settings.toml", std::string(100, 'x')).size(), 78u);
}

TEST(SettingsFile, AnUnwritablePlaceIsRefusedWithAReasonAndTouchesNothingElse) {
    TempDir dir;
    WriteBytes(dir / "nodlux", "a file where the folder should be");
    const std::string underFile = WriteSettingsFile(dir / "nodlux/settings.toml", kBothOther);
    EXPECT_NE(underFile.find("Settings not saved"), std::string::npos) << underFile;
    EXPECT_EQ(ReadBytes(dir / "nodlux"), "a file where the folder should be");

    // The file inside keeps the folder from being empty and shows whether the refused save cleared
    // it away.
    std::filesystem::create_directories(dir / "cfg/settings.toml");
    WriteBytes(dir / "cfg/settings.toml/inside", "kept");
    const std::string onDirectory = WriteSettingsFile(dir / "cfg/settings.toml", kBothOther);
    EXPECT_NE(onDirectory.find("Settings not saved"), std::string::npos) << onDirectory;
    EXPECT_EQ(ReadBytes(dir / "cfg/settings.toml/inside"), "kept");
}

// A link is followed only to a file in the settings' own folder; one that
// leads outside is refused with where it leads, and neither the link nor the
// file it names changes.
TEST(SettingsFile, ALinkIsFollowedOnlyWithinTheSettingsFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir / "config/nodlux");
    const auto file = dir / "config/nodlux/settings.toml";
    WriteBytes(dir / "secret", "someone's file\n");
    WriteBytes(dir / "config/other.toml", "another program's settings\n");
    WriteBytes(dir / "config/nodlux/laptop.toml", "# the user's own\n");
    // Relative targets count from the folder of the link, config/nodlux: two steps up reach the
    // temporary folder itself, one step reaches config.
    const struct {
        std::string target;
        const char* leadsTo; // empty: written through the link
    } cases[] = {
        {"laptop.toml", ""},
        {"../../secret", "secret"},
        {"../other.toml", "config/other.toml"},
        {(dir / "secret").string(), "secret"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Removes the link of the round before, not the file it names; create_symlink would fail
        // on a name still taken.
        std::filesystem::remove(file);
        std::filesystem::create_symlink(c.target, file);
        const std::string failure = WriteSettingsFile(file, kBothOther);
        // Renaming a new file over the link's own name would turn it into a plain file, so the
        // write has to go to the link's target.
        EXPECT_TRUE(std::filesystem::is_symlink(file));
        if (std::string(c.leadsTo).empty()) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(ReadBytes(file), SettingsText(kBothOther));
            continue;
        }
        // Resolved in full, since the temporary folder may itself be reached through a link and
        // the message gives the real place.
        const auto outside = std::filesystem::canonical(dir / c.leadsTo);
        EXPECT_EQ(failure.rfind("Settings not saved: settings.toml is a link to " +
                                    outside.string() + ", outside ",
                                0),
                  0u)
            << failure;
        EXPECT_EQ(ReadBytes(outside), c.leadsTo == std::string("secret")
                                          ? "someone's file\n"
                                          : "another program's settings\n");
    }
}

} // namespace
} // namespace nodlux
