#pragma once
// The program's own settings, which the circuit file has no room for: the
// device models and the tolerance draws, kept in a small TOML file under the
// user's configuration directory. The interactive program reads it at start
// and writes it when a choice changes; the batch commands read it, their
// options overriding it for the one run.
#include "analysis/model_choices.h"

#include <filesystem>
#include <string>

namespace nodlux {

// $XDG_CONFIG_HOME/nodlux/settings.toml when XDG_CONFIG_HOME holds an
// absolute path, else $HOME/.config/nodlux/settings.toml; empty when neither
// gives a place.
std::filesystem::path SettingsFilePath();

struct SettingsRead {
    ModelChoices choices; // the defaults unless the file was read whole
    // Empty when the file was read or is not there; else why it was not
    // used: "line 3: ...", "device_models is not ...".
    std::string reason;
    std::string maskFile; // the Mask File of Config; empty for none
};

// "Settings file PATH not used (REASON): the defaults apply", for the batch
// commands; the status line's form names the file without its directory and
// is cut to 78 characters.
std::string SettingsUnusedMessage(const std::filesystem::path& path, std::string_view reason);
std::string SettingsUnusedStatus(const std::filesystem::path& path, std::string_view reason);
// The status line's word after a Config change while the file that could
// not be read is left alone: "... for this run only ...".
std::string SettingsForThisRunStatus(const std::filesystem::path& path);

// A file that cannot be read, does not parse, or holds a value that is not
// one of the words of its choice is left as it is and gives the defaults.
// Keys the program does not know are passed over.
SettingsRead ReadSettingsFile(const std::filesystem::path& path);

// The file's text for the choices and the mask file (a line of its own only
// when there is one).
std::string SettingsText(const ModelChoices& choices, std::string_view maskFile = {});

// Replaces the file whole (made with its directory where missing); empty on
// success, else why not, naming the file without its directory. A symbolic
// link is followed only to a file in the same directory; one that leads
// elsewhere is refused with where it leads, and nothing is written.
[[nodiscard]] std::string WriteSettingsFile(const std::filesystem::path& path, const ModelChoices& choices,
                              std::string_view maskFile = {});

} // namespace nodlux
