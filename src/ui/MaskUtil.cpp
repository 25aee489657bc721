#include "ui/MaskUtil.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/StdCompat.h"

namespace {

std::string removeAll(std::string text, const std::string& what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

std::string trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

// A decimal number with "." as its point (sign, digits, fraction, exponent), the whole
// text and nothing else; words such as "inf" are not numbers here.
double parseDecimal(const std::string& raw) {
    std::string text = trim(raw);
    size_t start = 0;
    if (!text.empty() && text[0] == '+') start = 1;
    if (start == 1 && text.size() > 1 && text[1] == '-')
        throw MaskUtil::FormatError("not a number: \"" + raw + "\"");
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    size_t digitAt = start + (start < text.size() && text[start] == '-' ? 1 : 0);
    if (digitAt >= text.size() ||
        !(std::isdigit(static_cast<unsigned char>(text[digitAt])) || text[digitAt] == '.'))
        throw MaskUtil::FormatError("not a number: \"" + raw + "\"");
    double value = 0;
    auto res = std::from_chars(first, last, value, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != last)
        throw MaskUtil::FormatError("not a number: \"" + raw + "\"");
    return value;
}

}  // namespace

std::string MaskUtil::removeRealMaskString(const std::string& valor) {
    // One pass for the three marks: each price label of a restored house comes through here.
    std::string digits;
    digits.reserve(valor.size());
    for (char c : valor)
        if (c != '$' && c != '.' && c != ',') digits += c;
    return trim(digits);
}

std::string MaskUtil::moneyForm(const std::string& d) {
    const size_t n = d.size();
    std::string out = "$ ";
    if (n == 0) return out;
    if (n == 1) return out + "0,0" + d;
    if (n == 2) return out + "0," + d;
    if (n >= 18) return out + d;
    // Groups of three counted from the right of the whole units; the first holds 1 to 3.
    const size_t units = n - 2;
    for (size_t i = 0; i < units; ++i) {
        if (i > 0 && (units - i) % 3 == 0) out += '.';
        out += d[i];
    }
    return out + "," + d.substr(units);
}

std::string MaskUtil::doRealMask(const std::string& texto) {
    return moneyForm(removeRealMaskString(texto));
}

std::string MaskUtil::getRealMask(const std::string& valor) {
    return doRealMask(valor);
}

std::string MaskUtil::getRealMask(double valor) {
    // A sell price can carry a fraction of a hundredth; show the nearest whole hundredth
    // (halves away from zero) of the amount as written to 15 significant digits, so
    // 25.499999999999996 (85 % of 30) shows as 26 hundredths like the 25.5 it stands for.
    if (!std::isfinite(valor)) valor = 0;
    char buf[64];
    if (valor == std::trunc(valor) && std::fabs(valor) < 1e15) {
        // Whole amounts (every price) are already what 15 digits would show; formatting
        // them through printf made the labels of a large household slow to build.
        auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(valor));
        return doRealMask(std::string(buf, res.ptr));
    }
    std::snprintf(buf, sizeof buf, "%.15g", valor);
    double shown = std::round(std::strtod(buf, nullptr));
    if (shown == 0) shown = 0;  // no "-0"
    std::snprintf(buf, sizeof buf, "%.0f", shown);
    return doRealMask(buf);
}

std::string MaskUtil::doAutoCompleteRealMask(const std::string& texto, int valorLength) {
    std::string d = removeRealMaskString(texto);
    if (valorLength < 0 || static_cast<size_t>(valorLength) > d.size())
        throw std::invalid_argument("doAutoCompleteRealMask: length " + std::to_string(valorLength) +
                                    " exceeds the text \"" + d + "\"");
    d = d.substr(d.size() - static_cast<size_t>(valorLength));
    if (d == "0") return "";
    return moneyForm(d);
}

double MaskUtil::getDoubleValue(const std::string& valor) {
    std::string t = removeAll(removeAll(valor, "$ "), ".");
    for (char& c : t)
        if (c == ',') c = '.';
    return parseDecimal(t);
}

double MaskUtil::removeRealMask(const std::string& valor) {
    return parseDecimal(removeRealMaskString(valor));
}

std::string MaskUtil::removerX(const std::string& texto) {
    return removeAll(removeAll(texto, "x"), "X");
}

std::string MaskUtil::insertLastHifenMask(const std::string& texto) {
    std::string t = removeAll(texto, "-");
    if (t.empty()) throw std::invalid_argument("insertLastHifenMask: no text before the hyphen");
    t.insert(t.size() - 1, "-");
    return t;
}

std::string MaskUtil::dateMask(const std::string& texto) {
    std::string t = texto;
    if (t.size() > 10) {
        t.pop_back();
        return t;
    }
    if (t.size() == 2) t += "/";
    if (t.size() == 5) t += "/";
    return t;
}

std::string MaskUtil::doCPFMask(const std::string& texto, int cpfLength) {
    const int n = static_cast<int>(texto.size());
    std::string t = texto;
    if (n == 4 || n == 8) {
        if (n < cpfLength) return t;
        t.insert(t.size() - 1, ".");
    } else if (n == 12) {
        if (n < cpfLength) return t;
        t.insert(t.size() - 1, "-");
    }
    return t;
}
