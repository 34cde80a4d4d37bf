#include "base/log/MessageTemplate.hpp"

#include <charconv>

namespace Lumiq::Log {

namespace {

bool IsNameChar(char c) {
    auto u = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           u >= 0x80;
}

// Reads the inside of "{...}" (without the braces) into `token`; false when it is not a property token.
bool ParsePropertyContent(std::string_view content, MessageTemplateToken& token) {
    std::size_t pos = 0;
    if (pos < content.size() && (content[pos] == '@' || content[pos] == '$')) {
        ++pos;
    }
    std::size_t nameStart = pos;
    while (pos < content.size() && IsNameChar(content[pos])) {
        ++pos;
    }
    if (pos == nameStart) {
        return false;
    }
    token.name = std::string(content.substr(nameStart, pos - nameStart));
    if (pos < content.size() && content[pos] == ',') {
        ++pos;
        TokenAlignment alignment;
        if (pos < content.size() && content[pos] == '-') {
            alignment.left = true;
            ++pos;
        }
        std::size_t digitsStart = pos;
        while (pos < content.size() && content[pos] >= '0' && content[pos] <= '9') {
            ++pos;
        }
        if (pos == digitsStart || pos - digitsStart > 6) {
            return false;
        }
        std::from_chars(content.data() + digitsStart, content.data() + pos, alignment.width);
        token.alignment = alignment;
    }
    if (pos < content.size() && content[pos] == ':') {
        ++pos;
        if (pos == content.size()) {
            return false;
        }
        token.format = std::string(content.substr(pos));
        return true;
    }
    return pos == content.size();
}

void AppendText(std::vector<MessageTemplateToken>& tokens, std::string_view text) {
    if (text.empty()) {
        return;
    }
    if (!tokens.empty() && tokens.back().kind == MessageTemplateToken::Kind::Text) {
        tokens.back().text += text;
        return;
    }
    MessageTemplateToken token;
    token.kind = MessageTemplateToken::Kind::Text;
    token.text = std::string(text);
    tokens.push_back(std::move(token));
}

}  // namespace

std::shared_ptr<const MessageTemplate> MessageTemplate::Parse(std::string_view text) {
    std::vector<MessageTemplateToken> tokens;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == '{' && pos + 1 < text.size() && text[pos + 1] == '{') {
            AppendText(tokens, "{");
            pos += 2;
        } else if (c == '}' && pos + 1 < text.size() && text[pos + 1] == '}') {
            AppendText(tokens, "}");
            pos += 2;
        } else if (c == '{') {
            // A token runs to the next '}'; another '{' first (or the end) makes what was read plain text.
            std::size_t end = pos + 1;
            while (end < text.size() && text[end] != '}' && text[end] != '{') {
                ++end;
            }
            if (end == text.size() || text[end] == '{') {
                AppendText(tokens, text.substr(pos, end - pos));
                pos = end;
                continue;
            }
            MessageTemplateToken token;
            token.kind = MessageTemplateToken::Kind::Property;
            token.text = std::string(text.substr(pos, end + 1 - pos));
            if (ParsePropertyContent(text.substr(pos + 1, end - pos - 1), token)) {
                tokens.push_back(std::move(token));
            } else {
                AppendText(tokens, token.text);
            }
            pos = end + 1;
        } else {
            std::size_t end = pos + 1;
            while (end < text.size() && text[end] != '{' && text[end] != '}') {
                ++end;
            }
            AppendText(tokens, text.substr(pos, end - pos));
            pos = end;
        }
    }
    return std::make_shared<const MessageTemplate>(std::string(text), std::move(tokens));
}

MessageTemplate::MessageTemplate(std::string text, std::vector<MessageTemplateToken> tokens)
    : text_(std::move(text)), tokens_(std::move(tokens)) {
    for (const auto& token : tokens_) {
        if (token.kind == MessageTemplateToken::Kind::Property) {
            propertyTokens_.push_back(&token);
        }
    }
}

}  // namespace Lumiq::Log
