// RTF documents made into one. The engines write "{\rtf1", a few document words, a font table whose entries are
// "\fN family face;" (perhaps each in a group of its own), perhaps a style sheet, then the text and the closing
// brace. Only \fN refers back to the header, so the joined document has one font table of every face, each part's
// \fN words are renumbered into it, and the style sheets, which name nothing the text uses, are left out. A part
// is read twice as a stream: once for its font table, once for its text, so that a large sheet is never held.
#include "core/viewwindow/rtf_join.h"

#include <cstdio>
#include <deque>
#include <map>
#include <optional>

namespace vistrel::view {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 16;
constexpr char kLineEnd[] = "\r\n";
constexpr char kHeadingFace[] = "\\fswiss Arial;";

// A control word is ASCII letters, with ASCII digits for its parameter, whatever the locale says.
bool isLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

struct Token {
    enum class Kind { Open, Close, Word, Symbol, Text, End };
    Kind kind = Kind::End;
    std::string word;  // a control word's letters
    std::optional<long> number;
    bool spaced = false;  // the word ended at a space, which belongs to it
    char byte = 0;        // a control symbol's character, or a text byte
};

std::string serialise(const Token& t) {
    switch (t.kind) {
        case Token::Kind::Open:
            return "{";
        case Token::Kind::Close:
            return "}";
        case Token::Kind::Word:
            return "\\" + t.word + (t.number ? std::to_string(*t.number) : "") + (t.spaced ? " " : "");
        case Token::Kind::Symbol:
            return std::string("\\") + t.byte;
        case Token::Kind::Text:
            return std::string(1, t.byte);
        case Token::Kind::End:
            break;
    }
    return {};
}

// The tokens of one part, read through a buffer. The bytes after "\binN" are text, whatever they hold.
class Lexer {
public:
    explicit Lexer(const std::string& path) : file_(_lopen(path, OF_READ)) {}
    ~Lexer() {
        if (file_) _lclose(file_);
    }
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    bool failed() const { return !file_ || failed_; }
    Token next();
    void unget(const Token& t) { pending_.push_front(t); }

private:
    int byte() {
        if (!back_.empty()) {
            const int c = static_cast<unsigned char>(back_.back());
            back_.pop_back();
            return c;
        }
        if (at_ == size_) {
            const long got = file_ ? _lread(file_, buffer_.data(), buffer_.size()) : 0;
            failed_ = failed_ || got < 0;
            size_ = got > 0 ? static_cast<std::size_t>(got) : 0;
            at_ = 0;
            if (size_ == 0) return EOF;
        }
        return static_cast<unsigned char>(buffer_[at_++]);
    }
    Token controlWord(int first);

    void putBack(int c) {
        if (c != EOF) back_ += static_cast<char>(c);
    }

    HFILE file_;
    bool failed_ = false;
    std::vector<char> buffer_ = std::vector<char>(kBlock);
    std::size_t at_ = 0, size_ = 0;
    std::string back_;  // bytes read one too far, the last to be read again first
    long binaryLeft_ = 0;
    std::deque<Token> pending_;
};

Token Lexer::next() {
    if (!pending_.empty()) {
        Token t = pending_.front();
        pending_.pop_front();
        return t;
    }
    const int c = byte();
    Token t;
    if (c == EOF) return t;
    if (binaryLeft_ > 0) {
        --binaryLeft_;
        t.kind = Token::Kind::Text;
        t.byte = static_cast<char>(c);
        return t;
    }
    switch (c) {
        case '{':
            t.kind = Token::Kind::Open;
            return t;
        case '}':
            t.kind = Token::Kind::Close;
            return t;
        case '\\': {
            const int first = byte();
            if (first != EOF && isLetter(first)) return controlWord(first);
            t.kind = Token::Kind::Symbol;
            t.byte = first == EOF ? '\\' : static_cast<char>(first);
            return t;
        }
        default:
            t.kind = Token::Kind::Text;
            t.byte = static_cast<char>(c);
            return t;
    }
}

Token Lexer::controlWord(int first) {
    Token t;
    t.kind = Token::Kind::Word;
    int c = first;
    for (; c != EOF && isLetter(c); c = byte()) t.word += static_cast<char>(c);
    if (c == '-') {
        const int digit = byte();
        putBack(digit);
        if (digit == EOF || !isDigit(digit)) {
            putBack(c);
            return t;
        }
    }
    if (c == '-' || (c != EOF && isDigit(c))) {
        std::string digits(1, static_cast<char>(c));
        // Ten digits at most: the next is text, as a reader limits a parameter.
        for (c = byte(); c != EOF && isDigit(c) && digits.size() < 10; c = byte()) digits += static_cast<char>(c);
        t.number = std::stol(digits);
    }
    if (c == ' ') {
        t.spaced = true;
    } else {
        putBack(c);
    }
    if (t.word == "bin" && t.number && *t.number > 0) binaryLeft_ = *t.number;
    return t;
}

// The joined font table: each face once, and what each part's numbers become in it.
class FontTable {
public:
    std::size_t add(const std::string& entry) {
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            if (entries_[k] == entry) return k;
        }
        entries_.push_back(entry);
        return entries_.size() - 1;
    }
    const std::vector<std::string>& entries() const { return entries_; }

private:
    std::vector<std::string> entries_;
};

using FontMap = std::map<long, std::size_t>;

// Skips the rest of a group whose opening brace was read: false when the part ends inside it.
bool skipGroup(Lexer& in) {
    for (int depth = 1; depth > 0;) {
        const Token t = in.next();
        if (t.kind == Token::Kind::End) return false;
        if (t.kind == Token::Kind::Open) ++depth;
        if (t.kind == Token::Kind::Close) --depth;
    }
    return true;
}

// The entries of a font table whose "{\fonttbl" was read, each as "\family face;" under its number.
bool readFontTable(Lexer& in, FontTable& table, FontMap& map) {
    long number = -1;  // none yet
    std::string entry;
    for (int depth = 1; depth > 0;) {
        const Token t = in.next();
        switch (t.kind) {
            case Token::Kind::End:
                return false;
            case Token::Kind::Open:
                ++depth;
                break;
            case Token::Kind::Close:
                --depth;
                break;
            case Token::Kind::Word:
                if (t.word == "f" && t.number && *t.number >= 0) {
                    number = *t.number;
                } else {
                    entry += serialise(t);
                }
                break;
            case Token::Kind::Text:
                if (t.byte == '\r' || t.byte == '\n') break;
                entry += t.byte;
                if (t.byte != ';') break;
                if (number >= 0) map[number] = table.add(entry);
                number = -1;
                entry.clear();
                break;
            default:
                entry += serialise(t);
                break;
        }
    }
    return true;
}

// Reads a part's header: its font table into the joined one, and over the style sheet. The first token of the
// text is given back to the lexer. False when the part is no document the engines write.
bool readHeader(Lexer& in, FontTable& table, FontMap& map) {
    if (in.next().kind != Token::Kind::Open) return false;
    const Token rtf = in.next();
    if (rtf.kind != Token::Kind::Word || rtf.word != "rtf") return false;
    for (;;) {
        Token t = in.next();
        if (t.kind == Token::Kind::End) return false;
        if (t.kind == Token::Kind::Word && (t.word == "ansi" || t.word == "deff")) continue;
        if (t.kind == Token::Kind::Text && (t.byte == '\r' || t.byte == '\n' || t.byte == ' ')) continue;
        if (t.kind == Token::Kind::Open) {
            const Token name = in.next();
            const bool word = name.kind == Token::Kind::Word;
            if (word && name.word == "fonttbl") {
                if (!readFontTable(in, table, map)) return false;
                continue;
            }
            if (word && name.word == "stylesheet") {
                if (!skipGroup(in)) return false;
                continue;
            }
            in.unget(name);
        }
        in.unget(t);
        return true;
    }
}

// Gathers what the output writes and writes it in blocks.
class Output {
public:
    explicit Output(HFILE out) : out_(out) {}
    void put(const std::string& text) {
        buffer_ += text;
        if (buffer_.size() >= kBlock) flush();
    }
    void put(char c) {
        buffer_ += c;
        if (buffer_.size() >= kBlock) flush();
    }
    bool flush() {
        if (!buffer_.empty() && _lwrite(out_, buffer_.data(), buffer_.size()) != static_cast<long>(buffer_.size()))
            ok_ = false;
        buffer_.clear();
        return ok_;
    }

private:
    HFILE out_;
    std::string buffer_;
    bool ok_ = true;
};

std::string fontWord(std::size_t index) {
    return "\\f" + std::to_string(index) + " ";
}

// A heading in ANSI: the characters RTF gives a meaning to, and those outside printable ASCII, are escaped.
std::string headingText(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x80) {
            out += "\\'";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// A part's text up to the brace that closes its document, its \fN words renumbered; the closing brace is
// written too, and closes the group the text stands in.
bool copyText(Lexer& in, const FontMap& map, std::size_t fallback, Output& out) {
    for (int depth = 1; depth > 0;) {
        Token t = in.next();
        if (t.kind == Token::Kind::End) return false;
        if (t.kind == Token::Kind::Open) ++depth;
        if (t.kind == Token::Kind::Close) --depth;
        if (t.kind == Token::Kind::Text) {
            out.put(t.byte);
            continue;
        }
        if (t.kind == Token::Kind::Word && t.word == "f" && t.number) {
            const auto found = map.find(*t.number);
            t.number = static_cast<long>(found == map.end() ? fallback : found->second);
        }
        out.put(serialise(t));
    }
    return true;
}

// What the part's \deff0 chose: its font 0, or its first.
std::size_t defaultFont(const FontMap& map) {
    const auto zero = map.find(0);
    if (zero != map.end()) return zero->second;
    return map.empty() ? 0 : map.begin()->second;
}

}  // namespace

bool joinRtf(const std::vector<RtfPart>& parts, HFILE out) {
    FontTable table;
    std::vector<FontMap> maps(parts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        Lexer in(parts[k].path);
        if (!readHeader(in, table, maps[k]) || in.failed()) return false;
    }
    const std::size_t headingFont = table.add(kHeadingFace);
    Output o(out);
    o.put(std::string("{\\rtf1\\ansi \\deff0 ") + kLineEnd + "{\\fonttbl");
    for (std::size_t k = 0; k < table.entries().size(); ++k)
        o.put("\\f" + std::to_string(k) + table.entries()[k] + kLineEnd);
    o.put(std::string("}") + kLineEnd);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        Lexer in(parts[k].path);
        FontTable again;
        FontMap unused;
        if (!readHeader(in, again, unused)) return false;
        const std::size_t first = defaultFont(maps[k]);
        o.put("\\pard\\plain \\sb240 \\sa120 " + fontWord(headingFont) + "\\fs28 \\b " + headingText(parts[k].heading) +
              "\\par" + kLineEnd);
        o.put("{\\plain " + fontWord(first));
        if (!copyText(in, maps[k], first, o) || in.failed()) return false;
        o.put(kLineEnd);
    }
    o.put("}");
    return o.flush();
}

}  // namespace vistrel::view
