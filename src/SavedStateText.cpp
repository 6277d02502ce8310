#include "SavedStateText.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace auralith
{
namespace
{
/** The characters the framework's XML reader takes in tag and attribute names. */
bool isNameCharacter (juce::juce_wchar c) noexcept
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == '_' || c == '-' || c == ':' || c == '.';
    return c >= 160 && juce::CharacterFunctions::isLetterOrDigit (c);
}

/** Follows the characters of one attribute value and notes an exponent ("e" or "E", an optional sign,
    digits) of more than nine significant digits, which the framework's number reader accumulates in
    an int and overflows. No saved value comes near that: a float's exponent has two digits. */
class ExponentWatch
{
public:
    void feed (juce::juce_wchar c) noexcept
    {
        if (c == 'e' || c == 'E')
        {
            state = afterMark;
            digits = 0;
            return;
        }

        const bool digit = c >= '0' && c <= '9';
        switch (state)
        {
            case afterMark:
                state = (c == '+' || c == '-') ? afterSign : (digit ? inDigits : idle);
                break;
            case afterSign:
                state = digit ? inDigits : idle;
                break;
            case inDigits:
                state = digit ? inDigits : idle;
                break;
            case idle:
                return;
        }

        if (state != inDigits)
            digits = 0;
        else if (digits > 0 || c != '0') // leading zeros do not count
            overlong = overlong || ++digits > maxDigits;
    }

    bool foundOverlong() const noexcept { return overlong; }

private:
    static constexpr int maxDigits = 9;
    enum State
    {
        idle,
        afterMark,
        afterSign,
        inDigits
    };
    State state = idle;
    int digits = 0;
    bool overlong = false;
};

/** One pass over a document, mirroring the framework's XML reader on the forms it accepts. */
class DocumentScan
{
public:
    explicit DocumentScan (juce::CharPointer_UTF8 text) : p (text) {}

    bool run()
    {
        // A leading declaration (the reader skips any processing instruction there).
        if (startsWith ("<?") && ! skipPast ("?>"))
            return false;

        if (! skipSpaceAndComments() || *p != '<')
            return false;

        for (int depth = 0;;)
        {
            if (*p == 0)
                return false; // the root element is not closed

            if (*p == '&')
            {
                if (! readReference (nullptr))
                    return false;
            }
            else if (*p != '<')
            {
                ++p;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (depth == 0 || ! skipPast ("]]>"))
                    return false;
            }
            else if (startsWith ("</"))
            {
                // The reader takes any closing tag as the end of the open element.
                if (depth == 0 || ! skipPast (">"))
                    return false;
                if (--depth == 0)
                    break;
            }
            else
            {
                // A processing instruction or a document type ("<?", "<!") and anything else
                // without a tag name right after the '<' are refused here.
                ++p;
                bool selfClosing = false;
                if (depth + 1 > maxStateDocumentDepth || ! readTag (selfClosing))
                    return false;
                if (selfClosing && depth == 0)
                    break;
                if (! selfClosing)
                    ++depth;
            }

            if (depth == 0 && *p != 0 && ! juce::CharacterFunctions::isWhitespace (*p) && *p != '<')
                return false; // text outside the root element
        }

        // The reader stops after the root element; only whitespace and comments may follow it.
        return skipSpaceAndComments() && *p == 0;
    }

private:
    bool startsWith (const char* prefix) const noexcept
    {
        auto q = p;
        for (; *prefix != 0; ++prefix, ++q)
            if (*q != (juce::juce_wchar) (unsigned char) *prefix)
                return false;
        return true;
    }

    /** Moves past the next occurrence of `terminator`; false when there is none. */
    bool skipPast (const char* terminator) noexcept
    {
        const auto at = p.indexOf (juce::CharPointer_ASCII (terminator));
        if (at < 0)
            return false;
        p += at + (int) std::strlen (terminator);
        return true;
    }

    bool skipSpaceAndComments() noexcept
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace();
            if (! startsWith ("<!--"))
                return true;
            if (! skipPast ("-->"))
                return false;
        }
    }

    /** Reads a tag or attribute name; empty when there is none or the document has too many names. */
    std::string_view readName()
    {
        const auto* start = p.getAddress();
        while (isNameCharacter (*p))
            ++p;
        const std::string_view name (start, (size_t) (p.getAddress() - start));
        if (name.empty() || (distinctNames.insert (name).second && (int) distinctNames.size() > maxStateDocumentNames))
            return {};
        return name;
    }

    /** Reads a tag from its name (the '<' is read) to its '>', checking its attributes. */
    bool readTag (bool& selfClosing)
    {
        if (readName().empty())
            return false;

        names.clear();
        for (;;)
        {
            p.incrementToEndOfWhitespace();
            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                selfClosing = true;
                break;
            }
            if (*p == '>')
            {
                ++p;
                selfClosing = false;
                break;
            }

            auto name = readName();
            if (name.empty())
                return false;
            p.incrementToEndOfWhitespace();
            if (*p != '=')
                return false;
            ++p;
            p.incrementToEndOfWhitespace();
            if (! readQuotedValue())
                return false;

            // The value tree stores "base64:x" as "x"; both spellings name one attribute.
            constexpr std::string_view binaryPrefix = "base64:";
            if (name.substr (0, binaryPrefix.size()) == binaryPrefix)
                name.remove_prefix (binaryPrefix.size());
            names.push_back (name);
        }

        // Sorting keeps this linear in the tag's length up to a logarithm, however many attributes it has.
        std::sort (names.begin(), names.end());
        return std::adjacent_find (names.begin(), names.end()) == names.end();
    }

    bool readQuotedValue()
    {
        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        ++p;

        ExponentWatch exponent;
        for (;;)
        {
            const auto c = *p;
            if (c == 0)
                return false;
            if (c == quote)
            {
                ++p;
                return ! exponent.foundOverlong();
            }
            if (c == '&')
            {
                if (! readReference (&exponent))
                    return false;
            }
            else
            {
                exponent.feed (c);
                ++p;
            }
        }
    }

    /** Reads a character reference from its '&': one of the five predefined names (in any case, as the
        reader compares them) or a decimal or hexadecimal character number of a Unicode character.
        Other names would need a document type, and the reader takes malformed numbers leniently. */
    bool readReference (ExponentWatch* exponent)
    {
        ++p;
        for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = (int) std::strlen (name);
            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
            {
                p += length;
                if (exponent != nullptr)
                    exponent->feed (' '); // none of these characters belongs to a number
                return true;
            }
        }

        if (*p != '#')
            return false;
        ++p;

        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;
        // The reader's limits on the number of digits.
        const int maxDigits = hex ? 8 : 12;
        juce::int64 code = 0;
        int digits = 0;
        for (; *p != ';'; ++p)
        {
            const auto value = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                   : (*p >= '0' && *p <= '9' ? (int) (*p - '0') : -1);
            if (value < 0 || ++digits > maxDigits)
                return false;
            code = code * (hex ? 16 : 10) + value;
        }
        ++p;

        const bool unicode = code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
        if (unicode && exponent != nullptr)
            exponent->feed ((juce::juce_wchar) code);
        return digits > 0 && unicode;
    }

    juce::CharPointer_UTF8 p;
    std::vector<std::string_view> names;
    std::unordered_set<std::string_view> distinctNames;
};
} // namespace

bool isSafeStateDocument (juce::CharPointer_UTF8 text)
{
    return DocumentScan (text).run();
}
bool isWellFormedUtf8 (const char* bytes, int length) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* const end = p + std::max (0, length);
    while (p < end && *p != 0)
    {
        const unsigned lead = *p;
        if (lead < 0x80)
        {
            ++p;
            continue;
        }
        // The continuation bytes a lead byte takes, and the range of the first of them (narrower after
        // 0xe0, 0xf0: overlong forms; after 0xed: surrogates; after 0xf4: beyond U+10FFFF).
        int continuations = 0;
        unsigned low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            continuations = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            continuations = 2;
            low = lead == 0xe0 ? 0xa0 : low;
            high = lead == 0xed ? 0x9f : high;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            continuations = 3;
            low = lead == 0xf0 ? 0x90 : low;
            high = lead == 0xf4 ? 0x8f : high;
        }
        else
            return false;

        if (end - p <= continuations)
            return false;
        for (int k = 1; k <= continuations; ++k)
        {
            const unsigned next = p[k];
            if (next < (k == 1 ? low : 0x80u) || next > (k == 1 ? high : 0xbfu))
                return false;
        }
        p += continuations + 1;
    }
    return true;
}

} // namespace auralith
