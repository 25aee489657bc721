/*
 * Does the character-level work of JSON in both directions. The append functions add one token to
 * the end of the caller's string, while Reader walks a borrowed text with a single position that
 * its methods share. Its token methods skip white space first and, on success, leave the position
 * just past what they consumed, so calls can be chained. After a failure the position may stand
 * partway through a token and the output may be half filled, so the text has to be given up.
 * Writer and reader share one UTF-8 check.
 */
#include "platform/RecordJson.h"

#include <cstdlib>
#include <vector>

#include "platform/StdCompat.h"

namespace luma::RecordJson::detail {

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 if it is not one (overlong forms,
// surrogates and code points past U+10FFFF are not).
size_t sequenceLength(std::string_view s, size_t i) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // tests below.
    auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = at(i);
    size_t n = s.size() - i;
    auto cont = [&](size_t k) { return (at(i + k) & 0xC0) == 0x80; };
    // The remaining length is tested before the following bytes, so a sequence cut off by the end
    // of the text gives 0 without reading past it. Lead bytes 0xC0 and 0xC1 are left out because
    // they could only start overlong forms.
    if (c >= 0xC2 && c <= 0xDF) return n >= 2 && cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (n < 3 || !cont(1) || !cont(2)) return 0;
        unsigned char c1 = at(i + 1);
        if (c == 0xE0 && c1 < 0xA0) return 0;  // overlong
        if (c == 0xED && c1 > 0x9F) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (n < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
        unsigned char c1 = at(i + 1);
        if (c == 0xF0 && c1 < 0x90) return 0;  // overlong
        if (c == 0xF4 && c1 > 0x8F) return 0;  // past U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace

void appendString(std::string& out, std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    // Where this string begins in out, so that the fallback below can drop what was already
    // written, opening quote included, and keep the caller's earlier text.
    size_t start = out.size();
    out += '"';
    for (size_t i = 0; i < s.size();) {
        // Most of a name needs no escaping: copy such a run at once.
        size_t plain = i;
        while (plain < s.size()) {
            unsigned char p = static_cast<unsigned char>(s[plain]);
            if (p < 0x20 || p >= 0x80 || p == '"' || p == '\\') break;
            ++plain;
        }
        if (plain > i) {
            out.append(s.data() + i, plain - i);
            i = plain;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            size_t len = sequenceLength(s, i);
            if (len == 0) {
                // Not UTF-8: the document's own replacement rules decide, so the text
                // matches what it has always been. Such names are rare.
                out.resize(start);
                // The dump redoes the whole string and brings its own quotes, hence the return
                // without adding a closing one.
                out += Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
                return;
            }
            out.append(s.data() + i, len);
            i += len;
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char esc[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                    out.append(esc, sizeof esc);
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

// ---- Reader ----

Reader::Reader(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // a byte order mark, as the parser allows
}

void Reader::skipSpace() {
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
        ++pos_;
    }
}

bool Reader::literal(std::string_view word) {
    skipSpace();
    // A text shorter than the word simply fails to match, since substr stops at the end. What
    // follows the word is not looked at: in "truex" the x stays for the caller, which finds no
    // comma, closer or end there.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
}

namespace {

// Expects a code point that is no surrogate and at most 0x10FFFF, which the escape handling in
// string() ensures. For example 0xE9 takes the two-byte form: 0xC0 | 3 and 0x80 | 0x29, giving C3
// A9.
void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

bool Reader::string(std::string& out) {
    skipSpace();
    if (pos_ >= text_.size() || text_[pos_] != '"') return false;
    ++pos_;
    out.clear();
    // Reads four hex digits at the position and moves past them only when all four are good, so
    // "00e9" gives 0xE9.
    auto hex4 = [&](unsigned& v) {
        if (pos_ + 4 > text_.size()) return false;
        v = 0;
        for (int k = 0; k < 4; ++k) {
            int h = hexDigit(text_[pos_ + k]);
            if (h < 0) return false;
            v = v * 16 + static_cast<unsigned>(h);
        }
        pos_ += 4;
        return true;
    };
    while (pos_ < text_.size()) {
        // Plain runs are copied at once.
        size_t run = pos_;
        while (run < text_.size()) {
            unsigned char c = static_cast<unsigned char>(text_[run]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++run;
        }
        out.append(text_.data() + pos_, run - pos_);
        pos_ = run;
        // The text ended before the closing quote.
        if (pos_ >= text_.size()) return false;
        unsigned char c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            ++pos_;
            return true;
        }
        if (c < 0x20) return false;  // control characters must be escaped
        if (c >= 0x80) {
            size_t len = sequenceLength(text_, pos_);
            if (len == 0) return false;  // not UTF-8
            out.append(text_.data() + pos_, len);
            pos_ += len;
            continue;
        }
        // An escape.
        if (++pos_ >= text_.size()) return false;
        // Steps past the escape letter at once, so that for 'u' the position is already on the
        // first hex digit.
        char e = text_[pos_++];
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(cp)) return false;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a lone second half
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned low = 0;
                    if (text_.substr(pos_, 2) != "\\u") return false;
                    pos_ += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                return false;
        }
    }
    return false;
}

// Walks the JSON grammar by hand before converting, because from_chars alone would also take forms
// such as "inf" or "01". The conversion must then use up exactly the characters walked over.
bool Reader::number(Number& out) {
    skipSpace();
    size_t start = pos_;
    auto digit = [&] { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; };
    bool negative = pos_ < text_.size() && text_[pos_] == '-';
    if (negative) ++pos_;
    if (!digit()) return false;
    // A leading zero stands alone: "012" reads as 0 and leaves "12", which the caller refuses as
    // neither separator nor end.
    if (text_[pos_] == '0') {
        ++pos_;
    } else {
        while (digit()) ++pos_;
    }
    bool isFloat = false;
    if (pos_ < text_.size() && text_[pos_] == '.') {
        isFloat = true;
        ++pos_;
        if (!digit()) return false;
        while (digit()) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        isFloat = true;
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (!digit()) return false;
        while (digit()) ++pos_;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    if (!isFloat) {
        // Like the parser: negative numbers as signed, others as unsigned, and a number
        // too long for either as a double.
        if (negative) {
            // "-0" ends here as the integer 0, while "-0.0" goes through the double below and
            // keeps its sign.
            auto res = std::from_chars(first, last, out.i);
            if (res.ec == std::errc() && res.ptr == last) {
                out.kind = Number::Integer;
                return true;
            }
        } else {
            // The largest value that fits is 18446744073709551615; one more fails here and falls
            // through to the double.
            auto res = std::from_chars(first, last, out.u);
            if (res.ec == std::errc() && res.ptr == last) {
                out.kind = Number::Unsigned;
                return true;
            }
        }
    }
    out.kind = Number::Float;
    auto res = std::from_chars(first, last, out.d);
    if (res.ec == std::errc() && res.ptr == last) return true;
    // Out of range: strtod's answer (infinity, or the nearest tiny value), as the parser's.
    std::string copy(first, last);
    // from_chars leaves its target untouched when out of range, and strtod needs a terminated
    // string, hence the copy. The result may be infinite, as for 1e400, and still counts as read;
    // judging the range is up to the caller.
    out.d = std::strtod(copy.c_str(), nullptr);
    return true;
}

// The outer loop starts a value, the inner one deals with what follows it. For [1,{"a":2}] it
// pushes '[', reads 1, takes the comma, pushes '{' with its key, reads 2, then pops both
// containers and returns with the stack empty.
bool Reader::skipValue() {
    // Without recursion, so deep nesting cannot exhaust the stack.
    std::vector<char> open;  // '[' or '{' for each container we are in
    for (;;) {
        char c = peek();
        if (c == '{' || c == '[') {
            ++pos_;
            // An empty container is never pushed; it goes on to the inner loop like a finished
            // number or string.
            if (take(c == '{' ? '}' : ']')) {
                // empty: a finished value
            } else {
                open.push_back(c);
                if (c == '{') {
                    std::string key;
                    // The key and colon are consumed here, and again after each comma in an
                    // object, so the top of the outer loop always expects a value.
                    if (!string(key) || !take(':')) return false;
                }
                continue;
            }
        } else if (c == '"') {
            std::string s;
            if (!string(s)) return false;
        } else if (c == 't' || c == 'f' || c == 'n') {
            if (!literal(c == 't' ? "true" : c == 'f' ? "false" : "null")) return false;
        } else {
            // Also reached at the end of the text, where peek() gives 0, and at the ']' of "[1,]";
            // number() refuses both.
            Number n;
            if (!number(n)) return false;
        }
        // After a value: close containers, or go on to the next member or element.
        for (;;) {
            // Tested before anything more is read, so the position stays right behind the value
            // and trailing text is left to the caller.
            if (open.empty()) return true;
            char closer = open.back() == '{' ? '}' : ']';
            if (take(closer)) {
                open.pop_back();
                continue;
            }
            if (!take(',')) return false;
            if (open.back() == '{') {
                std::string key;
                if (!string(key) || !take(':')) return false;
            }
            break;
        }
    }
}

std::optional<std::string_view> Reader::rawValue() {
    // Skipped before the start is noted, so the returned view begins at the value itself. The view
    // points into the reader's text and is valid only as long as that text is.
    skipSpace();
    size_t start = pos_;
    if (!skipValue()) return std::nullopt;
    return text_.substr(start, pos_ - start);
}

// The value must be finite: JSON has no infinity or NaN, and the callers in the header write null
// for those instead.
void appendDouble(std::string& out, double d) {
    char buf[64];
    // The same shortest-form writer the document dump uses, so numbers keep their text.
    char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, end);
}

void appendInteger(std::string& out, long long v) {
    // The longest result, -9223372036854775808, has 20 characters, so the conversion cannot run
    // out of room and its error code needs no check.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

void appendUnsigned(std::string& out, unsigned long long v) {
    // The largest value also has 20 digits, so this buffer suffices too.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

}  // namespace luma::RecordJson::detail
