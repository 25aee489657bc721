#pragma once
// The money form ("$ 5.000,00" for 500000 hundredths) and the masks of typed text.
// Pure text functions.

#include <stdexcept>
#include <string>

class MaskUtil {
public:
    // Reading a number from a text that is not one.
    class FormatError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The money form of an amount in hundredths, rounded to a whole hundredth.
    static std::string getRealMask(double valor);
    static std::string getRealMask(const std::string& valor);
    static std::string getRealMask(const char* valor) { return getRealMask(std::string(valor)); }
    static std::string doRealMask(const std::string& texto);
    // Throws std::invalid_argument when valorLength exceeds the stripped text.
    static std::string doAutoCompleteRealMask(const std::string& texto, int valorLength);
    static double getDoubleValue(const std::string& valor);  // whole units; throws FormatError
    static double removeRealMask(const std::string& valor);  // hundredths; throws FormatError
    static std::string removeRealMaskString(const std::string& valor);
    static std::string removerX(const std::string& texto);
    // Throws std::invalid_argument when nothing is left after removing the hyphens.
    static std::string insertLastHifenMask(const std::string& texto);
    static std::string dateMask(const std::string& texto);
    static std::string doCPFMask(const std::string& texto, int cpfLength);

private:
    static std::string moneyForm(const std::string& digits);
};
