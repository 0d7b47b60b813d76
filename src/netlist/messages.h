#pragma once
// The errors and warnings of an import, each given once: a message about an
// element inside subcircuits once per source line, with the number of
// instances that gave it ("line 3: R1 in 4096 instances of X1: ..."), any
// other message once, and at most 50 errors and 50 warnings, the others
// counted. Takes messages as the import finds them; gives them to the
// import's result.
#include "netlist/spice_netlist.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nodlux::netlist {

// Who a message is about: an element at a source line, in a subcircuit
// instance when path is not empty.
struct Subject {
    std::string where; // "line 7 of parts.lib"
    std::string name;  // "R2"
    std::string path;  // "X1.X3", empty at the top level
};

// The instance path two paths share: "X1.X2" of "X1.X2.X5" and "X1.X2.X7".
std::string CommonPath(std::string_view a, std::string_view b);

class Messages {
  public:
    // unsupported: an element that has no kind here (skipUnsupported leaves
    // such elements out).
    void error(std::string text, bool unsupported = false) {
        add(true, std::nullopt, std::move(text), unsupported);
    }
    void warning(std::string text) { add(false, std::nullopt, std::move(text), false); }
    void error(const Subject& subject, std::string text, bool unsupported = false) {
        add(true, subject, std::move(text), unsupported);
    }
    void warning(const Subject& subject, std::string text) {
        add(false, subject, std::move(text), false);
    }
    std::size_t errorCount() const { return errorCount_; }

    // Writes them into the import's errors, warnings and counts.
    void finish(NetlistImport& result) const;

  private:
    struct Message {
        bool error = false;
        bool unsupported = false;
        std::optional<Subject> subject;
        std::string text;
        std::size_t instances = 1;
        std::string common; // the instance path all the instances share
    };

    void add(bool error, std::optional<Subject> subject, std::string text, bool unsupported);
    static std::string text(const Message& message);

    std::vector<Message> messages_;
    std::map<std::string, std::size_t, std::less<>> byKey_;
    std::size_t errorCount_ = 0;
};

} // namespace nodlux::netlist
