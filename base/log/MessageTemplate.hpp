#pragma once
// A parsed message template: literal text and property tokens ("{Name}", "{Name,-10}", "{Name:X8}").
// "{{" and "}}" stand for one brace; a "{" that does not open a well-formed token is kept as text.
// Parsing never fails. Templates are immutable once parsed and shared between threads
// (MessageTemplateCache keeps the parsed form of each template text).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Lumiq::Log {

struct TokenAlignment {
    int width = 0;
    bool left = false;  // "{Name,-10}": padded on the right
};

struct MessageTemplateToken {
    enum class Kind : unsigned char { Text, Property };
    Kind kind = Kind::Text;
    std::string text;    // Text: the literal text (escapes resolved); Property: the token as written
    std::string name;    // Property: the property name (without a leading '@' or '$')
    std::string format;  // Property: the text after ':' (empty when none)
    std::optional<TokenAlignment> alignment;
};

class MessageTemplate {
  public:
    static std::shared_ptr<const MessageTemplate> Parse(std::string_view text);

    explicit MessageTemplate(std::string text, std::vector<MessageTemplateToken> tokens);
    MessageTemplate(const MessageTemplate&) = delete;
    MessageTemplate& operator=(const MessageTemplate&) = delete;

    const std::string& Text() const noexcept { return text_; }
    const std::vector<MessageTemplateToken>& Tokens() const noexcept { return tokens_; }
    // The property tokens in order of appearance; argument i binds to the name of the i-th.
    const std::vector<const MessageTemplateToken*>& PropertyTokens() const noexcept {
        return propertyTokens_;
    }

  private:
    std::string text_;
    std::vector<MessageTemplateToken> tokens_;
    std::vector<const MessageTemplateToken*> propertyTokens_;
};

}  // namespace Lumiq::Log
