#pragma once
// Kelpo's Type button clicked under headless sway as the user would: found
// by its green keyboard picture in a picture of the screen and clicked with
// a virtual pointer, which gives Kelpo's window the focus first.
#include <QDir>
#include <QString>

#include "support/KelpoTypeRun.h"
#include "support/Sway.h"
#include "support/VirtualPointer.h"

namespace kelpo::sway {

// Empty once clicked; otherwise what went wrong.
inline QString ClickTypeButton(qint64 kelpoPid)
{
    const QRect window = WindowRect(kelpoPid);
    const QImage screen = Screen();
    if (screen.isNull())
        return QStringLiteral("grim took no picture");
    const QPoint type = GreenKeyboard(screen.copy(window));
    if (type.isNull()) {
        const QString saved = QDir::temp().filePath(QStringLiteral("kelpo-wayland-screen.png"));
        screen.save(saved);
        return QStringLiteral("the Type button with a script was not found (screen: %1)").arg(saved);
    }
    VirtualPointer pointer;
    if (!pointer.Available())
        return QStringLiteral("no virtual pointer");
    return pointer.Click(window.topLeft() + type, screen.size()) ? QString() : QStringLiteral("the click failed");
}

}  // namespace kelpo::sway
