/*
 * Splits netlist text into words and prepares pieces of it for messages. The splitter is a single
 * pass over the characters that tracks brace depth, quotes and a pending "=", so that an
 * expression or an assignment comes out as one word. The lower-case and first-word forms build on
 * it, and the key and value split expects words in the shape it produces. Quoting shortens input
 * by characters, not bytes.
 */
#include "netlist/netlist_text.h"

#include "model/printable_text.h"

#include <cstdio>

namespace nodlux::netlist {

namespace {

// At most this many characters of the input are quoted in a message.
constexpr std::size_t kQuotedLength = 60;

} // namespace

// A newline is not a blank here, so text holding one is not split or trimmed at it.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsGround(std::string_view node) {
    return node == "0" || node == "gnd";
}

std::string Quoted(std::string_view text) {
    std::size_t end = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are taken along without being
    // counted and the cut never falls inside a character.
    for (std::size_t count = 0; end < text.size() && count < kQuotedLength; ++count) {
        ++end; // a character's first byte, then a UTF-8 character's others
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    std::string quoted = PrintableText(text.substr(0, end));
    if (end < text.size()) quoted += "...";
    return quoted;
}

std::string QuotedIn(std::string reason, const std::string& name) {
    // Only the first occurrence of the name is replaced.
    const auto found = reason.find(name);
    if (found != std::string::npos && !name.empty())
        reason.replace(found, name.size(), Quoted(name));
    return PrintableText(reason);
}

// "R1 a b r = {x + 1}" gives "R1", "a", "b" and "r={x + 1}": the blank ends "r", the "=" is
// appended to it and sets glue, and the braced text then joins that same word.
std::vector<std::string> Words(std::string_view text, std::size_t limit) {
    std::vector<std::string> words;
    std::string current;
    int depth = 0;
    bool quoted = false;
    bool glue = false; // the next word joins the last one, after its "="
    bool full = false; // the limit is reached and another word begins
    const auto add = [&](std::string word) {
        // Glue is tested before the limit, so a value still joins the last permitted word: with a
        // limit of 1, "a = b c" gives "a=b".
        if (glue) {
            words.back() += word;
            glue = false;
        } else if (words.size() == limit) {
            full = true;
        } else {
            words.push_back(std::move(word));
        }
    };
    const auto flush = [&] {
        if (!current.empty()) add(std::move(current));
        // A moved-from string has an unspecified content, so it is cleared before it collects the
        // next word.
        current.clear();
    };
    for (const char c : text) {
        if (full) break;
        if (quoted) {
            current += c;
            if (c == '\'') quoted = false;
        } else if (c == '{') {
            ++depth;
            current += c;
        } else if (c == '}') {
            // A stray closing brace stays in the word but must not take the depth below zero, or
            // the next opening brace would no longer protect its blanks.
            if (depth > 0) --depth;
            current += c;
        } else if (depth > 0) {
            current += c;
        } else if (c == '\'') {
            quoted = true;
            current += c;
        } else if (IsBlank(c) || c == ',') {
            flush();
        } else if (c == '=') {
            flush();
            // The flush may have met the limit; this "=" then belongs to the word left out and
            // must not be appended to the last one kept.
            if (full) break;
            // "a = b" is "a=b"; a second "=" is the value ("a = = b" is "a==" and "b").
            if (glue) {
                words.back() += '=';
                glue = false;
            } else if (!words.empty()) {
                words.back() += '=';
                glue = true;
            } else {
                add("=");
            }
        } else {
            current += c;
        }
    }
    if (!full) flush();
    return words;
}

std::vector<std::string> LowerWords(std::string_view text, std::size_t limit) {
    std::vector<std::string> words = Words(text, limit);
    for (std::string& word : words) word = Lower(word);
    return words;
}

std::string FirstWord(std::string_view text) {
    // The limit of 1 ends the scan once a second word begins.
    return LowerWords(text, 1).front();
}

std::pair<std::string, std::string> KeyValue(const std::string& word) {
    const auto equals = word.find('=');
    // A word that starts with a brace is an expression, so an "=" inside it, as in "{a==b}", does
    // not make a name. Otherwise the first "=" splits: "a==" gives "a" and "=".
    if (equals == std::string::npos || equals == 0 || word.front() == '{') return {"", word};
    return {word.substr(0, equals), word.substr(equals + 1)};
}

} // namespace nodlux::netlist
