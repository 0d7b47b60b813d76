/*
 * Finds, reads and writes the small TOML file that keeps the model choices and the mask file's
 * name between runs. Reading is all or nothing: a fault in the file gives default choices plus a
 * reason, which the message functions turn into a full sentence or a line cut to the status width.
 * Writing builds the whole text afresh from the values passed in, so other content of an earlier
 * file is not carried over. Reader and writer share the key constants, which keeps the two in
 * step.
 */
#include "shell/settings_file.h"

#include "model/file_io.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

#include <toml++/toml.h>

namespace nodlux {

namespace {

constexpr std::string_view kModelsKey = "device_models";
constexpr std::string_view kDrawsKey = "tolerance_draws";
constexpr std::string_view kMaskKey = "mask_file";
// A settings file is a few lines; anything much larger is not one.
constexpr std::size_t kLargestFile = 64 * 1024;
// What the status line shows of a message, with a column to spare each side.
constexpr std::size_t kStatusWidth = 78;

// The word of a key, if the table has it; a key that is there with a value
// the reader refuses is a reason.
template <class Choice, class Reader>
std::optional<std::string> ReadChoice(const toml::table& table, std::string_view key,
                                      const Reader& read, Choice& choice) {
    // A missing key is no fault: choice keeps the value the caller gave it.
    const toml::node* node = table.get(key);
    if (node == nullptr) return std::nullopt;
    const std::optional<std::string_view> word = node->value<std::string_view>();
    // A value of another type, such as device_models = 3, yields no word and ends in the same
    // refusal as an unknown word.
    const std::optional<Choice> chosen = word ? read(*word) : std::nullopt;
    if (!chosen)
        return std::string(key) + " is not " +
               (key == kModelsKey ? "\"stored\" or \"single-pole\""
                                  : "\"per-point\" or \"per-circuit\"");
    choice = *chosen;
    return std::nullopt;
}

} // namespace

std::string SettingsUnusedMessage(const std::filesystem::path& path, std::string_view reason) {
    return "Settings file " + path.string() + " not used (" + std::string(reason) +
           "): the defaults apply";
}

std::string SettingsUnusedStatus(const std::filesystem::path& path, std::string_view reason) {
    std::string text =
        path.filename().string() + " not used, defaults apply: " + std::string(reason);
    // The reason stands last so that the cut falls on it. With settings.toml the text before it
    // takes 40 characters, which leaves 38 for the reason.
    if (text.size() > kStatusWidth) text.resize(kStatusWidth);
    return text;
}

std::string SettingsForThisRunStatus(const std::filesystem::path& path) {
    std::string text = "For this run only: " + path.filename().string() +
                       " could not be read and is left as it is";
    // With settings.toml the text is 71 characters and stays whole; the cut starts at file names
    // longer than 20.
    if (text.size() > kStatusWidth) text.resize(kStatusWidth);
    return text;
}

// Only an absolute path counts in either variable: an unset, empty or relative XDG_CONFIG_HOME
// falls through to HOME. When neither serves, the result is an empty path, which callers have to
// expect.
std::filesystem::path SettingsFilePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return std::filesystem::path(config) / "nodlux" / "settings.toml";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".config" / "nodlux" / "settings.toml";
    return {};
}

SettingsRead ReadSettingsFile(const std::filesystem::path& path) {
    std::error_code error;
    // The link itself is examined, not its target, so a link that leads nowhere does not pass for
    // a missing file and goes on to the read below. A file that is really missing gives the
    // defaults without a reason.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return {};
    // One byte more than the limit is requested: 65536 bytes are accepted, and a 65537th shows
    // that the file is too large without reading the rest.
    const FilePrefix read = ReadFilePrefix(path, kLargestFile + 1);
    if (!read.error.empty()) return {{}, read.error, {}};
    if (read.bytes.size() > kLargestFile) return {{}, "larger than 64 KiB", {}};

    toml::table table;
    try {
        table = toml::parse(read.bytes, path.string());
    } catch (const toml::parse_error& failure) {
        return {{},
                "line " + std::to_string(failure.source().begin.line) + ": " +
                    std::string(failure.description()),
                {}};
    }
    // The choices gather in a local, and each refusal returns fresh defaults instead. A good
    // device_models is therefore dropped when tolerance_draws after it is refused.
    ModelChoices choices;
    if (auto reason = ReadChoice(table, kModelsKey, ReadModelsWord, choices.models))
        return {{}, *reason, {}};
    if (auto reason = ReadChoice(table, kDrawsKey, ReadDrawsWord, choices.draws))
        return {{}, *reason, {}};
    std::string maskFile;
    if (const toml::node* node = table.get(kMaskKey)) {
        const std::optional<std::string_view> path = node->value<std::string_view>();
        if (!path) return {{}, std::string(kMaskKey) + " is not a file name in quotes", {}};
        // The view points into the parsed table, which ends with this function, so the name is
        // copied out.
        maskFile = *path;
    }
    return {choices, {}, maskFile};
}

// The words written here have to be ones that ReadModelsWord and ReadDrawsWord accept, or the next
// read refuses the file. Without a mask the key is left out altogether.
std::string SettingsText(const ModelChoices& choices, std::string_view maskFile) {
    std::string text = "# NODLUX settings, written by the program's Config menu.\n"
                       "# device_models: \"stored\" or \"single-pole\"\n"
                       "# tolerance_draws: \"per-point\" or \"per-circuit\"\n" +
                       std::string(kModelsKey) + " = \"" + std::string(ModelsWord(choices.models)) +
                       "\"\n" + std::string(kDrawsKey) + " = \"" +
                       std::string(DrawsWord(choices.draws)) + "\"\n";
    if (!maskFile.empty()) {
        // A TOML basic string: quotes, backslashes and control characters escaped.
        std::string quoted;
        for (const char c : maskFile) {
            // Where char is signed, a UTF-8 byte such as 0xC3 would compare as negative and be
            // taken for a control character; as unsigned it passes through unchanged.
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                quoted += '\\';
                quoted += c;
            } else if (byte < 0x20 || byte == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04X", byte);
                quoted += escape;
            } else {
                quoted += c;
            }
        }
        text += std::string(kMaskKey) + " = \"" + quoted + "\"\n";
    }
    return text;
}

// Returns an empty string on success, otherwise a message ready to show.
std::string WriteSettingsFile(const std::filesystem::path& path, const ModelChoices& choices,
                              std::string_view maskFile) {
    std::error_code error;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return "Settings not saved: no folder " + path.parent_path().filename().string() + " (" +
               error.message() + ")";
    // A link into another folder would make the program write a file that
    // is not its own.
    if (std::filesystem::is_symlink(path, error)) {
        // Both sides are resolved before they are compared, so a settings folder that is itself
        // reached through a link still matches. A link to another name in the same folder passes;
        // one that cannot be resolved is refused.
        std::error_code targetError, folderError;
        const std::filesystem::path target = std::filesystem::weakly_canonical(path, targetError);
        const std::filesystem::path folder =
            std::filesystem::weakly_canonical(path.parent_path(), folderError);
        if (targetError || folderError || target.parent_path() != folder)
            return "Settings not saved: " + path.filename().string() + " is a link to " +
                   (targetError ? std::string("nothing that can be found") : target.string()) +
                   ", outside " + folder.string();
    }
    const std::string failure = ReplaceFileContents(path, SettingsText(choices, maskFile));
    if (!failure.empty()) return "Settings not saved: " + failure;
    return {};
}

} // namespace nodlux
