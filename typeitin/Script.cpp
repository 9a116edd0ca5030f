#include "Script.h"

#include "Keyboard.h"

#include <algorithm>

namespace kelpo {

QString UpperAZ(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - (u'a' - u'A')));
    }
    return out;
}

int KeyNameCode(const QString &upperName)
{
    static const struct {
        const char *name;
        int code;
    } keys[] = {{"ENTER", vk::Return},     {"TAB", vk::Tab},       {"UP", vk::Up},        {"DOWN", vk::Down},
                {"LEFT", vk::Left},        {"RIGHT", vk::Right},   {"BACKSPACE", vk::Backspace},
                {"DELETE", vk::Delete},    {"ESC", vk::Escape},    {"HOME", vk::Home},    {"END", vk::End},
                {"PGUP", vk::PageUp},      {"PGDN", vk::PageDown}};
    for (const auto &k : keys)
        if (upperName == QLatin1String(k.name))
            return k.code;
    return 0;
}

namespace {

// The keys a script has always had: they are keys whatever variables exist.
bool IsFirstKey(int code)
{
    return code == vk::Return || code == vk::Tab || (code >= vk::Left && code <= vk::Down);
}

// N of "DELAY N": one or more blanks, then digits; -1 for any other name.
int DelayOf(const QString &upperName)
{
    static const QLatin1String Delay("DELAY");
    if (!upperName.startsWith(Delay))
        return -1;
    qsizetype i = Delay.size();
    while (i < upperName.size() && upperName.at(i) == QLatin1Char(' '))
        ++i;
    if (i == Delay.size() || i == upperName.size())
        return -1;
    qint64 ms = 0;
    for (; i < upperName.size(); ++i) {
        const char16_t u = upperName.at(i).unicode();
        if (u < u'0' || u > u'9')
            return -1;
        ms = std::min<qint64>(ms * 10 + (u - u'0'), LongestDelayMs);
    }
    return int(ms);
}

}  // namespace

ScriptElement BraceElement(const QString &upperName)
{
    ScriptElement e;
    e.Name = QLatin1Char('{') + upperName + QLatin1Char('}');
    if (const int code = KeyNameCode(upperName)) {
        e.Type = ScriptElement::Kind::Key;
        e.VirtualKey = code;
        if (IsFirstKey(code))
            e.Name.clear();
    } else if (upperName == QLatin1String("SPACE")) {
        e.Character = U' ';
    } else if (upperName == QLatin1String("CLEAR")) {
        e.Type = ScriptElement::Kind::Clear;
    } else if (const int ms = DelayOf(upperName); ms >= 0) {
        e.Type = ScriptElement::Kind::Delay;
        e.Milliseconds = ms;
    } else {
        e.Type = ScriptElement::Kind::Group;
    }
    return e;
}

namespace {

// The code point at `i` and how many UTF-16 units it takes.
char32_t CodePointAt(const QString &text, qsizetype i, qsizetype *units)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *units = 1;
    return c.unicode();
}

}  // namespace

QVector<char32_t> CodePoints(const QString &text)
{
    QVector<char32_t> out;
    out.reserve(text.size());
    qsizetype units = 1;
    for (qsizetype i = 0; i < text.size(); i += units)
        out.append(CodePointAt(text, i, &units));
    return out;
}

QVector<ScriptElement> ParseScript(const QString &script)
{
    QVector<ScriptElement> out;
    // The first "}" at or after the current position; found once and reused
    // until passed, so a script full of lone "{" stays linear.
    qsizetype close = script.indexOf(QLatin1Char('}'));
    qsizetype p = 0;
    while (p < script.size()) {
        if (script.at(p) == QLatin1Char('{')) {
            if (close >= 0 && close < p)
                close = script.indexOf(QLatin1Char('}'), p);
            if (close >= 0) {
                out.append(BraceElement(UpperAZ(script.mid(p + 1, close - p - 1))));
                p = close + 1;
                continue;
            }
        }
        qsizetype units = 1;
        ScriptElement e;
        e.Character = CodePointAt(script, p, &units);
        out.append(e);
        p += units;
    }
    return out;
}

}  // namespace kelpo
