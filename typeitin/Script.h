#pragma once
// The keystroke script of an item, read left to right into elements: single
// characters, named keys in braces ("{tab}", "{enter}", the arrows, "{esc}"
// and more), steps ("{delay 500}", "{clear}") and other brace
// groups, which name variables such as "{email}".
#include <QString>
#include <QVector>

namespace kelpo {

struct ScriptElement {
    enum class Kind {
        Character,  // type `Character`
        Key,        // press `VirtualKey`
        Group,      // a brace group that is not a key: `Name` is "{" + upper-case name + "}"
        Delay,      // wait `Milliseconds` before the next key
        Clear,      // empty the field that has the focus
    };
    Kind Type = Kind::Character;
    char32_t Character = 0;
    int VirtualKey = 0;
    int Milliseconds = 0;
    // "{" + upper-case name + "}" of a group, and of the keys and steps that
    // older scripts may use as variable names ("{space}", "{clear}"): where a
    // variable of that name exists, its value is typed instead.
    QString Name;

    bool operator==(const ScriptElement &o) const
    {
        return Type == o.Type && Character == o.Character && VirtualKey == o.VirtualKey &&
               Milliseconds == o.Milliseconds && Name == o.Name;
    }
};

// The longest pause "{delay N}" makes; a larger N waits this long.
constexpr int LongestDelayMs = 60000;

// Upper-cases the letters a to z only; every other character stays as it is.
QString UpperAZ(const QString &text);

// The virtual-key code of a key name already upper-cased by UpperAZ ("ENTER",
// "TAB", "UP", "DOWN", "LEFT", "RIGHT", "BACKSPACE", "DELETE", "ESC",
// "HOME", "END", "PGUP", "PGDN"); 0 for any other name.
int KeyNameCode(const QString &upperName);

// The element a brace group's name (upper-cased, without braces) stands
// for: a key, a step, or a group that may name a variable.
ScriptElement BraceElement(const QString &upperName);

// Splits a script into its elements. A "{" starts a group ending at the first
// "}" after it (the name may be empty and may contain "{"); a "{" with no "}"
// anywhere after it and a "}" that closes nothing are ordinary characters.
// A character outside the basic plane (a surrogate pair) is one element.
QVector<ScriptElement> ParseScript(const QString &script);

// The code points of a text, a surrogate pair counted as one.
QVector<char32_t> CodePoints(const QString &text);

}  // namespace kelpo
