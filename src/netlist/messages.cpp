/*
 * Merges repeated import messages and writes them out under a limit. Each message gets a key from
 * its severity and subject, and the map leads from that key to the message's index in the list. A
 * repeat therefore only raises a count and shortens the shared instance path. The final pass turns
 * the kept messages into text in the order they first came.
 */
#include "netlist/messages.h"

namespace nodlux::netlist {

namespace {

// Of errors, and of warnings, the import gives at most this many.
constexpr std::size_t kMaxMessages = 50;

} // namespace

// Compares whole names between dots, not characters: "X1.X2" and "X1.X25" share "X1", because at
// index 5 one path ends and the other goes on.
std::string CommonPath(std::string_view a, std::string_view b) {
    std::size_t shared = 0; // the length of the whole names both start with
    for (std::size_t i = 0;; ++i) {
        const bool endA = i == a.size() || a[i] == '.';
        const bool endB = i == b.size() || b[i] == '.';
        if (endA != endB || (!endA && a[i] != b[i])) break;
        if (endA) shared = i;
        if (i == a.size() || i == b.size()) break;
    }
    return std::string(a.substr(0, shared));
}

void Messages::finish(NetlistImport& result) const {
    for (const Message& message : messages_) {
        std::vector<std::string>& list = message.error ? result.errors : result.warnings;
        std::size_t& leftOff = message.error ? result.errorsLeftOff : result.warningsLeftOff;
        // Counted before the limit is looked at, so an unsupported element whose message is left
        // off still counts.
        if (message.error && message.unsupported) ++result.unsupportedCount;
        if (list.size() == kMaxMessages)
            ++leftOff;
        else
            list.push_back(text(message));
    }
}

void Messages::add(bool error, std::optional<Subject> subject, std::string text, bool unsupported) {
    const bool inInstance = subject && !subject->path.empty();
    std::string key = error ? "E" : "W";
    // In an instance the severity and source line alone make the key, so the first text stands for
    // that line in all its instances.
    if (inInstance)
        key += "I" + subject->where;
    else if (subject)
        key += "T" + subject->where + "\n" + subject->name + "\n" + text;
    else
        key += "\n" + text;
    // The stored value is the index the new message will get, so push_back must follow whenever
    // the key was added.
    const auto [found, added] = byKey_.try_emplace(std::move(key), messages_.size());
    if (!added) {
        Message& message = messages_[found->second];
        ++message.instances;
        if (inInstance) message.common = CommonPath(message.common, subject->path);
        return;
    }
    if (error) ++errorCount_;
    // The path is copied here because subject is moved into the list just below.
    std::string common = inInstance ? subject->path : std::string();
    messages_.push_back(
        {error, unsupported, std::move(subject), std::move(text), 1, std::move(common)});
}

std::string Messages::text(const Message& message) {
    if (!message.subject) return message.text;
    const Subject& subject = *message.subject;
    std::string text = subject.where + ": " + subject.name;
    if (message.instances > 1 && !subject.path.empty())
        text += " in " + std::to_string(message.instances) + " instances" +
                (message.common.empty() ? "" : " of " + message.common);
    else if (!subject.path.empty())
        text += " in " + subject.path;
    return text + ": " + message.text;
}

} // namespace nodlux::netlist
