#include "VirtualKeymap.h"

#include "Keyboard.h"

#include <QSet>
#include <memory>

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace kelpo {

namespace {

// The modifier a fixed key sets; null for the others.
const char *ModifierOf(int virtualKey)
{
    switch (virtualKey) {
    case vk::Shift: return "Shift";
    case vk::Control: return "Control";
    case vk::Alt: return "Mod1";
    default: return nullptr;
    }
}

// The places of the characters' keys (evdev codes): the rows of the main
// block from "1" to "=", "Q" to "]", "A" to "`" and the backslash to "/",
// the key beside the left Shift, then the keypad's digits and signs.
constexpr int CharacterCodes[VirtualKeymap::Capacity] = {
    2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22, 23, 24,
    25, 26, 27, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 43, 44, 45, 46, 47, 48,
    49, 50, 51, 52, 53, 86, 55, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 98,
};

constexpr int EvdevOffset = 8;

QByteArray KeyName(int keycode)
{
    return "<K" + QByteArray::number(keycode) + '>';
}

template <typename T, void (*Free)(T *)>
struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using Context = std::unique_ptr<xkb_context, Deleter<xkb_context, xkb_context_unref>>;
using Keymap = std::unique_ptr<xkb_keymap, Deleter<xkb_keymap, xkb_keymap_unref>>;

}  // namespace

quint32 VirtualKeymap::KeysymOf(char32_t ch)
{
    if (ch == U'\t')
        return XKB_KEY_Tab;
    if (ch == U'\n' || ch == U'\r')
        return XKB_KEY_Return;
    if (ch < 0x20 || (ch >= 0x7f && ch < 0xa0) || (ch >= 0xd800 && ch < 0xe000) || ch > 0x10ffff)
        return 0;
    return ch < 0x100 ? quint32(ch) : 0x1000000 + quint32(ch);
}

int VirtualKeymap::KeycodeOfKey(int virtualKey)
{
    const NamedKey *key = NamedKeyOf(virtualKey);
    return key ? key->Place + EvdevOffset : 0;
}

namespace {

bool HasFixedKey(char32_t ch)
{
    return ch == U'\t' || ch == U'\n' || ch == U'\r';
}

}  // namespace

QVector<char32_t> VirtualKeymap::Upcoming(const QVector<char32_t> &sequence, int from, char32_t first)
{
    QVector<char32_t> out;
    QSet<char32_t> taken;
    const auto take = [&](char32_t ch) {
        if (HasFixedKey(ch) || KeysymOf(ch) == 0 || taken.contains(ch))
            return;
        taken.insert(ch);
        out.append(ch);
    };
    take(first);
    for (int i = qMax(0, from); i < sequence.size() && out.size() < Capacity; ++i)
        take(sequence.at(i));
    return out;
}

VirtualKeymap::VirtualKeymap(const QVector<char32_t> &characters)
{
    int next = 0;
    for (const char32_t ch : characters) {
        if (next == Capacity)
            break;
        if (!HasFixedKey(ch) && KeysymOf(ch) != 0 && !Keycodes.contains(ch))
            Keycodes.insert(ch, CharacterCodes[next++] + EvdevOffset);
    }
}

int VirtualKeymap::KeycodeOf(char32_t ch) const
{
    if (ch == U'\t')
        return KeycodeOfKey(vk::Tab);
    if (ch == U'\n' || ch == U'\r')
        return KeycodeOfKey(vk::Return);
    return Keycodes.value(ch);
}

QByteArray VirtualKeymap::Text() const
{
    QByteArray codes, symbols, modifiers;
    const auto addKey = [&](int keycode, quint32 keysym) {
        char name[64];
        if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0)
            return false;
        codes += "  " + KeyName(keycode) + " = " + QByteArray::number(keycode) + ";\n";
        symbols += "  key " + KeyName(keycode) + " { [ " + QByteArray(name) + " ] };\n";
        return true;
    };
    for (const NamedKey &key : NamedKeys) {
        addKey(key.Place + EvdevOffset, key.Keysym);
        if (const char *modifier = ModifierOf(key.VirtualKey))
            modifiers += "  modifier_map " + QByteArray(modifier) + " { " + KeyName(key.Place + EvdevOffset) + " };\n";
    }
    for (auto it = Keycodes.constBegin(); it != Keycodes.constEnd(); ++it)
        if (!addKey(it.value(), KeysymOf(it.key())))
            return {};
    const QByteArray source = "xkb_keymap {\n"
                              "xkb_keycodes \"kelpo\" {\n  minimum = " + QByteArray::number(MinKeycode) +
                              ";\n  maximum = " + QByteArray::number(MaxKeycode) + ";\n" + codes +
                              "};\n"
                              // The standard key types and interpretations, as
                              // every compositor's keymap has them: XWayland
                              // takes no keymap without them.
                              "xkb_types \"kelpo\" { include \"complete\" };\n"
                              "xkb_compatibility \"kelpo\" { include \"complete\" };\n"
                              "xkb_symbols \"kelpo\" {\n" + symbols + modifiers +
                              "};\n"
                              "};\n";
    // Written out whole after compiling: the compositor and the clients need
    // no XKB data files of their own for it.
    const Context context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context)
        return {};
    const Keymap keymap(xkb_keymap_new_from_string(context.get(), source.constData(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                   XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap)
        return {};
    char *text = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text)
        return {};
    const QByteArray out(text);
    free(text);
    return out;
}

}  // namespace kelpo
