#pragma once

#include <JuceHeader.h>

namespace auralith
{
/** Most levels of elements a restorable document may have, the root counting as the first. A saved
    state has two (the root and its children); the framework's XML reader and the value tree built
    from it recurse once per level, so a bound keeps a hostile document from exhausting the stack. */
inline constexpr int maxStateDocumentDepth = 64;

/** Most distinct tag and attribute names a restorable document may use. A saved state uses four
    ("PARAMS", "PARAM", "id", "value"); the framework keeps every name it reads for the life of the
    process, and writes an element's attributes back in time quadratic in their number. */
inline constexpr int maxStateDocumentNames = 256;

/** True when `text` is one XML document that the framework's XML reader takes apart exactly as this
    check does and without harm: at most maxStateDocumentDepth levels of elements and
    maxStateDocumentNames distinct names, an optional leading declaration, comments but no other
    processing instruction and no document type (whose entities could hide any nesting), attributes
    written as name="value" with no name twice in an element, only the predefined and numeric
    character references, no number exponent longer than nine digits (the framework's number reader
    overflows an int on it), and nothing but whitespace and comments after the root element.

    Reads the text once, without recursion, in time linear in its length. Anything it cannot vouch
    for is refused, including what the framework would read leniently (a tag name after a space, a
    comment inside a tag). */
bool isSafeStateDocument (juce::CharPointer_UTF8 text);

/** True when the first `length` bytes, up to the first zero byte, are well-formed UTF-8: no overlong
    form, no surrogate, nothing above U+10FFFF and no sequence cut short. The framework's own check
    lets such bytes through, and its strings then write them back as other bytes, which a saved state
    could not be restored from. */
bool isWellFormedUtf8 (const char* bytes, int length) noexcept;
} // namespace auralith
