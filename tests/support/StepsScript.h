#pragma once
// A script of the keys pressed by name and the steps that need no answer
// from the user, and what the test target (two line edits) holds after it:
// the first field is filled, emptied by "{clear}" and edited with the
// movement and deletion keys; a pause comes before the last character.
#include <QString>

namespace kelpo::steps {

inline const QString Script = QStringLiteral(
    "old text{clear}abcd{home}X{delete}{pgup}{pgdn}{end}{backspace}Z{space}q{esc}{tab}w{delay 300}e");
inline const QString Expected = QStringLiteral("XbcZ q\nwe\n0\n");
// The pause in the script: typing it takes at least this long.
constexpr int DelayMs = 300;

}  // namespace kelpo::steps
