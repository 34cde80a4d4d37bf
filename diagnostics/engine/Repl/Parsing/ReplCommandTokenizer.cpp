/*
 * Cuts a line into tokens with a single byte offset that each branch moves past what it consumed.
 * The first character decides the branch: white space is skipped, a quote starts a quoted text,
 * and anything else starts a word that may turn out to be name=value. Both name=value forms go
 * through one name check. A failure stops at once and leaves the earlier tokens in the list, so
 * callers must heed the result before using them.
 */
#include "diagnostics/engine/Repl/Parsing/ReplCommandTokenizer.hpp"

#include <optional>

#include "base/text/UnicodeWhiteSpace.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplText.hpp"

namespace Lumiqhost::Diagnostics::Repl::Parsing {

namespace {

bool IsQuote(char c) noexcept {
    return c == '"' || c == '\'';
}

// Whether the character at byte `i` is white space; `next` is set past it.
bool WhiteSpaceAt(std::string_view line, std::size_t i, std::size_t& next) noexcept {
    next = i;
    return Lumiq::Text::IsUnicodeWhiteSpace(NextCodePoint(line, next));
}

// Adds the token only if the name is valid; "=x" fails here because its name is empty.
bool AppendNamed(std::string_view name, std::string value, std::vector<ReplToken>& tokens,
                 std::string& error) {
    if (!ReplCommandTokenizer::IsValidName(name)) {
        error = "invalid parameter name '" + std::string(name) + "'";
        return false;
    }
    tokens.push_back(ReplToken{ReplTokenKind::Named, std::string(name), std::move(value)});
    return true;
}

}  // namespace

bool ReplCommandTokenizer::TryTokenize(std::string_view line, std::vector<ReplToken>& tokens,
                                       std::string& error) {
    tokens.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t next = 0;
        if (WhiteSpaceAt(line, i, next)) {
            i = next;
            continue;
        }
        const std::size_t start = i;
        // A closing quote ends the token even with no white space after it, so "a"b gives two
        // tokens: the quoted a and the word b.
        if (IsQuote(line[i])) {
            std::string text;
            if (!TryReadQuoted(line, i, text, error)) {
                return false;
            }
            tokens.push_back(ReplToken{ReplTokenKind::Bareword, std::nullopt, std::move(text)});
            continue;
        }

        std::optional<std::size_t> equals;
        // The white space test also sets `next` when it finds none, which is how the loop steps
        // over whole characters. A quote ends the word here and is judged below.
        while (i < line.size() && !IsQuote(line[i]) && !WhiteSpaceAt(line, i, next)) {
            // Only the first "=" splits the word: a=b=c is the name a with the value b=c.
            if (line[i] == '=' && !equals) {
                equals = i;
            }
            i = next;
        }

        if (i < line.size() && IsQuote(line[i])) {
            // A quote may follow only the splitting "=" directly. For ab"c" the quote is at offset
            // 2, so the error says column 3; a=b"c" is refused as well.
            if (!equals || *equals + 1 != i) {
                error = "unexpected quote at column " + std::to_string(Utf16Length(line.substr(0, i)) + 1);
                return false;
            }
            std::string text;
            if (!TryReadQuoted(line, i, text, error)) {
                return false;
            }
            if (!AppendNamed(line.substr(start, *equals - start), std::move(text), tokens, error)) {
                return false;
            }
            continue;
        }

        const std::string_view word = line.substr(start, i - start);
        // Name and Value are both set, which marks the word as unquoted and lets it serve as a
        // method name.
        if (!equals) {
            tokens.push_back(ReplToken{ReplTokenKind::Bareword, std::string(word), std::string(word)});
            continue;
        }
        // The value may be empty: "a=" binds an empty text to a.
        const std::size_t nameLength = *equals - start;
        if (!AppendNamed(word.substr(0, nameLength), std::string(word.substr(nameLength + 1)), tokens,
                         error)) {
            return false;
        }
    }
    return true;
}

// Compares single bytes, which works because the bytes of a multi-byte UTF-8 character are all
// 0x80 or above and never equal a quote or backslash. On failure `position` stays at the opening
// quote.
bool ReplCommandTokenizer::TryReadQuoted(std::string_view line, std::size_t& position, std::string& text,
                                         std::string& error) {
    const char quote = line[position];
    text.clear();
    std::size_t i = position + 1;
    while (i < line.size()) {
        const char c = line[i];
        if (c == quote) {
            position = i + 1;
            return true;
        }
        // A backslash that ends the line has nothing to escape: it is kept as text and the quote
        // is then reported as unterminated.
        if (c == '\\' && i + 1 < line.size()) {
            const char escaped = line[i + 1];
            switch (escaped) {
                case 'n':
                    text.push_back('\n');
                    i += 2;
                    continue;
                case 'r':
                    text.push_back('\r');
                    i += 2;
                    continue;
                case 't':
                    text.push_back('\t');
                    i += 2;
                    continue;
                default: {
                    // The character after the backslash, whole (it may take several bytes).
                    std::size_t end = i + 1;
                    NextCodePoint(line, end);
                    text.append(line.substr(i + 1, end - (i + 1)));
                    i = end;
                    continue;
                }
            }
        }
        text.push_back(c);
        ++i;
    }
    error = std::string("unterminated quoted string starting with ") + quote;
    return false;
}

// Letters and digits go by Unicode category, not just ASCII. "p2" passes, "2p" fails on its first
// character.
bool ReplCommandTokenizer::IsValidName(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    std::size_t i = 0;
    bool first = true;
    while (i < text.size()) {
        // An invalid sequence reads as U+FFFD, which is no letter.
        const std::uint32_t codePoint = NextCodePoint(text, i);
        const bool allowed = codePoint == '_' || IsLetter(codePoint) || (!first && IsDecimalDigit(codePoint));
        if (!allowed) {
            return false;
        }
        first = false;
    }
    return true;
}

}  // namespace Lumiqhost::Diagnostics::Repl::Parsing
