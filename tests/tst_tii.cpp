// The script editor window driven through its real widgets: key presses that
// become brace names, Backspace over whole names, pasted line breaks and
// tabs, variable picks, Done against the close box, and the resize rules.
#include <QtTest>

#include <QClipboard>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <memory>

#include "Script.h"
#include "Tii.h"

using namespace kelpo;

namespace {

// The editor with its modal run replaced by a driver, so no test waits in a
// nested event loop.
class TestForm : public TTiiForm {
public:
    // Set by each test before Edit and called once from RunModal while the window is shown, so the
    // test's clicks and key presses run as the user's session; it may end the session with Done or
    // close, or leave it open.
    std::function<void(TestForm &)> Drive;

    using TTiiForm::TTiiForm;

protected:
    // Runs the session without a nested loop. The window is shown first so focus and activation
    // work, then the driver runs, and the dialog's result code is returned to the caller of the
    // run.
    int RunModal() override
    {
        show();
        if (Drive)
            Drive(*this);
        // Ending with reject() hides the window and records a rejected result, so a driver that
        // never presses Done reads as a cancel.
        if (isVisible())  // a driver that forgot to leave
            reject();
        return result();
    }
};

// Three names with their braces; the first, "{city}", is the one shown after filling the list.
const QStringList Variables = {QStringLiteral("{city}"), QStringLiteral("{email}"), QStringLiteral("{first name}")};

// A shown editor that is not inside Edit, for tests that type into it or resize it directly.
struct Editor {
    TestForm form;

    Editor()
    {
        form.SetVariableNames(Variables);
        // Matches case-insensitively, which is why "{Email}" counts as the variable "{email}" when
        // Backspace removes whole names.
        form.InVars = [](const QString &name) { return Variables.contains(name, Qt::CaseInsensitive); };
        form.show();
    }
    bool Active() { return QTest::qWaitForWindowActive(&form); }
    // The anchor may lie after the position, which makes a backward selection. For example, anchor
    // 9 and position 5 on "Dear NAME," select "NAME" with the caret at 5.
    void SetText(const QString &text, int anchor, int position)
    {
        form.TiiText->setPlainText(text);
        QTextCursor cursor = form.TiiText->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        form.TiiText->setTextCursor(cursor);
    }
    int Caret() const { return form.TiiText->textCursor().position(); }
};

}  // namespace

class TestTii : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void captions();
    void keys_data();
    void keys();
    void lineBreaksAndTabs_data();
    void lineBreaksAndTabs();
    void doneAndCloseBox_data();
    void doneAndCloseBox();
    void keyboardWaysOut_data();
    void keyboardWaysOut();
    void variablePicks();
    void scriptMenuInsertsKeysAndSteps();
    void resizeRules_data();
    void resizeRules();
};

// The offscreen platform cannot raise windows and says so for every tool
// window shown; that note is dropped, everything else is reported.
QtMessageHandler PreviousHandler = nullptr;

// Only an exact match of the whole message is dropped; every other message goes on to the handler
// that was installed before.
void DropRaiseNote(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message != QLatin1String("This plugin does not support raise()"))
        PreviousHandler(type, context, message);
}

void TestTii::initTestCase()
{
    // Keeping the old handler lets DropRaiseNote pass on every message it does not drop.
    PreviousHandler = qInstallMessageHandler(DropRaiseNote);
}

// Checks the window at its design state, before any script is loaded, and then the title set by
// Edit.
void TestTii::captions()
{
    TestForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("TypeItIn Information"));
    QCOMPARE(form.size(), QSize(397, 234));
    // Screen readers: the script box by its name; the variable list by its
    // name and its label (a drop-down list reports its shown entry as its
    // name here, readers take the label from the relation).
    QCOMPARE(QAccessible::queryAccessibleInterface(form.TiiText)->text(QAccessible::Name), QStringLiteral("Script"));
    QCOMPARE(form.VarList->accessibleName(), QStringLiteral("Insert Variable"));
    const auto labels = QAccessible::queryAccessibleInterface(form.VarList)->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->object(), form.Label1);
    QString seen;
    // The checks inside the driver see the window while it is shown: it is active, and the script
    // box starts with the focus.
    form.Drive = [&](TestForm &f) {
        seen = f.windowTitle();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QVERIFY(f.TiiText->hasFocus());
    };
    QString keys = QStringLiteral("x");
    // The driver never presses Done, so RunModal rejects and Edit returns false.
    QVERIFY(!form.Edit(QStringLiteral("Daily Draw"), &keys));
    QCOMPARE(seen, QStringLiteral("TypeItIn for \"Daily Draw\""));
}

void TestTii::keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");

    // Builds an event list holding one key press with the given modifiers.
    auto one = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTestEventList events;
        events.addKeyClick(key, modifiers);
        return events;
    };
    QTestEventList tabAbcEnter;
    tabAbcEnter.addKeyClick(Qt::Key_Tab);
    tabAbcEnter.addKeyClicks(QStringLiteral("abc"));
    tabAbcEnter.addKeyClick(Qt::Key_Return);
    // The caret counts characters after the last insert: "{tab}" is 5, "abc" is 3 and "{enter}" is
    // 7, giving 15.
    QTest::newRow("tab abc enter") << "" << 0 << 0 << tabAbcEnter << "{tab}abc{enter}" << 15;
    QTest::newRow("shift tab") << "ab" << 1 << 1 << one(Qt::Key_Backtab, Qt::ShiftModifier) << "a{tab}b" << 6;
    QTest::newRow("shift enter") << "" << 0 << 0 << one(Qt::Key_Return, Qt::ShiftModifier) << "{enter}" << 7;
    QTest::newRow("keypad enter") << "" << 0 << 0 << one(Qt::Key_Enter, Qt::KeypadModifier) << "{enter}" << 7;
    // Anchor 3 and position 1 select "bc" backwards; Tab replaces it with "{tab}", leaving the
    // caret at 1+5=6.
    QTest::newRow("tab replaces a backward selection")
        << "abcd" << 3 << 1 << one(Qt::Key_Tab) << "a{tab}d" << 6;

    // Arrow keys do not move the caret; they insert their name, so "{left}" (6 characters) after
    // "a" leaves it at 7.
    QTest::newRow("left") << "ab" << 1 << 1 << one(Qt::Key_Left) << "a{left}b" << 7;
    QTest::newRow("right") << "ab" << 1 << 1 << one(Qt::Key_Right) << "a{right}b" << 8;
    QTest::newRow("up") << "ab" << 1 << 1 << one(Qt::Key_Up) << "a{up}b" << 5;
    QTest::newRow("down") << "ab" << 1 << 1 << one(Qt::Key_Down) << "a{down}b" << 7;
    QTest::newRow("shift left") << "ab" << 1 << 1 << one(Qt::Key_Left, Qt::ShiftModifier) << "a{left}b" << 7;
    QTest::newRow("shift right") << "ab" << 1 << 1 << one(Qt::Key_Right, Qt::ShiftModifier) << "a{right}b" << 8;
    QTest::newRow("ctrl left") << "ab" << 1 << 1 << one(Qt::Key_Left, Qt::ControlModifier) << "a{left}b" << 7;
    // The name is inserted even where the arrow itself could not move, at the end or at the start.
    QTest::newRow("shift down at the end") << "ab" << 2 << 2 << one(Qt::Key_Down, Qt::ShiftModifier) << "ab{down}" << 8;
    QTest::newRow("ctrl up at the start") << "ab" << 0 << 0 << one(Qt::Key_Up, Qt::ControlModifier) << "{up}ab" << 4;

    // Backspace right after a known name removes the whole name: "x{enter}" with the caret at 8
    // becomes "x" with the caret at 1.
    QTest::newRow("backspace after {enter}") << "x{enter}" << 8 << 8 << one(Qt::Key_Backspace) << "x" << 1;
    QTest::newRow("backspace after {TAB}") << "{TAB}y" << 5 << 5 << one(Qt::Key_Backspace) << "y" << 0;
    QTest::newRow("backspace after {Right}") << "a{Right}" << 8 << 8 << one(Qt::Key_Backspace) << "a" << 1;
    QTest::newRow("backspace after {Email}, variable {email}")
        << "a{Email}b" << 8 << 8 << one(Qt::Key_Backspace) << "ab" << 1;
    QTest::newRow("backspace after {first name}")
        << "{first name}" << 12 << 12 << one(Qt::Key_Backspace) << "" << 0;
    QTest::newRow("backspace after {Esc}") << "a{Esc}" << 6 << 6 << one(Qt::Key_Backspace) << "a" << 1;
    // A delay step with a number counts as one name.
    QTest::newRow("backspace after {delay 500}") << "{delay 500}" << 11 << 11 << one(Qt::Key_Backspace) << "" << 0;
    QTest::newRow("backspace after {CLEAR}") << "x{CLEAR}" << 8 << 8 << one(Qt::Key_Backspace) << "x" << 1;
    // "delay x" is not a step, so only the closing brace goes.
    QTest::newRow("backspace after {delay x}, no step") << "{delay x}" << 9 << 9 << one(Qt::Key_Backspace) << "{delay x" << 8;
    // An unknown name that is not a variable loses only its closing brace.
    QTest::newRow("backspace after {foo}, no variable") << "{foo}" << 5 << 5 << one(Qt::Key_Backspace) << "{foo" << 4;
    // The name is measured from the nearest "{" before the caret, so in "{a{tab}" only "{tab}" is
    // taken and "{a" stays.
    QTest::newRow("backspace takes the nearest brace") << "{a{tab}" << 7 << 7 << one(Qt::Key_Backspace) << "{a" << 2;
    // A "}" with no "{" before it is deleted as a single character.
    QTest::newRow("backspace after } with no {") << "a}" << 2 << 2 << one(Qt::Key_Backspace) << "a" << 1;
    QTest::newRow("backspace after a lone }") << "}" << 1 << 1 << one(Qt::Key_Backspace) << "" << 0;
    QTest::newRow("backspace after a plain character") << "{tab}x" << 6 << 6 << one(Qt::Key_Backspace) << "{tab}" << 5;
    // With a selection, Backspace deletes only the selection, even when it ends on a closing
    // brace.
    QTest::newRow("backspace with a selected }") << "{tab}" << 4 << 5 << one(Qt::Key_Backspace) << "{tab" << 4;
}

// After the keys the text and caret must match, no selection may remain, and the window must still
// be shown, since Return and Escape are script keys here.
void TestTii::keys()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QTestEventList, events);
    QFETCH(QString, expected);
    QFETCH(int, caret);

    Editor editor;
    editor.SetText(text, anchor, position);
    editor.form.TiiText->setFocus();
    events.simulate(editor.form.TiiText);
    QCOMPARE(editor.form.Text(), expected);
    QCOMPARE(editor.Caret(), caret);
    QVERIFY(!editor.form.TiiText->textCursor().hasSelection());
    QVERIFY(editor.form.isVisible());
}

// Each way of writing a line break becomes "{enter}" and each tab becomes "{tab}"; text with
// neither is kept as it is.
void TestTii::lineBreaksAndTabs_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two lines, LF") << "one\ntwo" << "one{enter}two";
    QTest::newRow("two lines, CR LF") << "one\r\ntwo" << "one{enter}two";
    // A lone CR is a break of its own and does not swallow the character after it.
    QTest::newRow("lone CR keeps the next character") << "one\rtwo" << "one{enter}two";
    // A CR LF pair counts as one break, so two pairs give two "{enter}" names.
    QTest::newRow("blank line between") << "a\r\n\r\nb\n\nc" << "a{enter}{enter}b{enter}{enter}c";
    QTest::newRow("trailing line break") << "a\n" << "a{enter}";
    QTest::newRow("tabs, one at the end") << "\ta\tb\t" << "{tab}a{tab}b{tab}";
    QTest::newRow("line separator") << QString("a") + QChar(QChar::LineSeparator) + "b" << "a{enter}b";
    // Non-ASCII characters and a "{Tab}" typed by hand pass through unchanged.
    QTest::newRow("nothing to replace, kept exactly")
        << QString("x{Tab}\u00a0\u00e9\u20ac") << QString("x{Tab}\u00a0\u00e9\u20ac");
}

void TestTii::lineBreaksAndTabs()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // Decides where the caret should be after pasting.
    const bool replaced = input != expected;

    // Opening a stored script.
    {
        TestForm form;
        QString seen;
        form.Drive = [&](TestForm &f) { seen = f.Text(); };
        QString keys = input;
        // Edit converts the stored script for display; the caller's string must stay as given
        // because the run is rejected.
        QVERIFY(!form.Edit(QStringLiteral("item"), &keys));
        QCOMPARE(seen, expected);
        QCOMPARE(keys, input);
    }
    // Pasting with Ctrl+V at the end of a text: the caret goes to the start
    // when anything was replaced.
    {
        Editor editor;
        editor.SetText(QStringLiteral("x"), 1, 1);
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(editor.form.TiiText, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor.form.Text(), QStringLiteral("x") + expected);
        // For "one\ntwo" the caret goes to 0; for the unchanged row it ends after the paste, at 1
        // plus the length of the input.
        QCOMPARE(editor.Caret(), replaced ? 0 : 1 + int(input.size()));
    }
    // Dropping or setting text as plain text (LF line breaks).
    {
        Editor editor;
        // Text set straight into the box goes through the same conversion, and the caret ends at
        // the start.
        editor.form.TiiText->setPlainText(input);
        QCOMPARE(editor.form.Text(), expected);
        QCOMPARE(editor.Caret(), 0);
    }
}

void TestTii::doneAndCloseBox_data()
{
    // Typed as keys, so "\t" arrives as the Tab key and turns into "{tab}" in the expected keys.
    QTest::addColumn<QString>("typed");  // replaces the whole text
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("keys");

    QTest::newRow("done returns the text") << "{email}\tx" << true << true << "{email}{tab}x";
    QTest::newRow("done with an empty text clears") << "" << true << true << "";
    // Closing the window returns false and leaves the caller's "old{tab}" alone, while the box
    // still shows "changed".
    QTest::newRow("close box keeps the script") << "changed" << false << false << "old{tab}";
}

void TestTii::doneAndCloseBox()
{
    QFETCH(QString, typed);
    QFETCH(bool, done);
    QFETCH(bool, result);
    QFETCH(QString, keys);

    TestForm form;
    form.Drive = [&](TestForm &f) {
        // Backspace over a full selection deletes just that selection, which empties the box
        // before typing.
        f.TiiText->selectAll();
        QTest::keyClick(f.TiiText, Qt::Key_Backspace);
        QTest::keyClicks(f.TiiText, typed);
        // Escape and Enter never close the window; Backspace takes the {enter} back.
        QTest::keyClick(f.TiiText, Qt::Key_Escape);
        // Escape sent to the window itself must not close it either.
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(f.isVisible());
        // Return adds "{enter}" and Backspace removes it as a whole name, so the text is back to
        // what was typed.
        QTest::keyClick(f.TiiText, Qt::Key_Return);
        QTest::keyClick(f.TiiText, Qt::Key_Backspace);
        QVERIFY(f.isVisible());
        if (done)
            QTest::mouseClick(f.DoneButton, Qt::LeftButton);
        else
            f.close();
        QVERIFY(!f.isVisible());
    };
    QString script = QStringLiteral("old{tab}");
    QCOMPARE(form.Edit(QStringLiteral("item"), &script), result);
    QCOMPARE(script, keys);
    // For Done the text equals the returned keys; for the close box it is the typed text.
    QCOMPARE(form.Text(), done ? keys : typed);  // kept while hidden
}

// Ctrl+Return presses Done, Ctrl+Tab and Ctrl+Shift+Tab move the focus out
// of the text box; with other modifiers Return and Tab stay script keys.
void TestTii::keyboardWaysOut_data()
{
    // Keys and modifiers are held as ints so they can be stored as test data.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("after");  // "done", or the control with the focus
    QTest::addColumn<QString>("text");

    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    QTest::newRow("ctrl return") << int(Qt::Key_Return) << ctrl << "done" << "ab";
    QTest::newRow("ctrl keypad enter") << int(Qt::Key_Enter) << (ctrl | int(Qt::KeypadModifier)) << "done" << "ab";
    QTest::newRow("ctrl shift return") << int(Qt::Key_Return) << (ctrl | shift) << "TiiText" << "ab{enter}";
    QTest::newRow("alt return") << int(Qt::Key_Return) << alt << "TiiText" << "ab{enter}";
    QTest::newRow("ctrl tab") << int(Qt::Key_Tab) << ctrl << "DoneButton" << "ab";
    QTest::newRow("ctrl shift tab") << int(Qt::Key_Backtab) << (ctrl | shift) << "VarList" << "ab";
    // Ctrl+Shift+Tab arriving as Tab, not Backtab, still moves the focus back to the variable
    // list.
    QTest::newRow("ctrl shift tab, as tab") << int(Qt::Key_Tab) << (ctrl | shift) << "VarList" << "ab";
    QTest::newRow("alt tab") << int(Qt::Key_Tab) << alt << "TiiText" << "ab{tab}";
}

void TestTii::keyboardWaysOut()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, after);
    QFETCH(QString, text);

    TestForm form;
    QString focus;
    form.Drive = [&](TestForm &f) {
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QTest::keyClicks(f.TiiText, QStringLiteral("ab"));
        QTest::keyClick(f.TiiText, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // If the key did not press Done, records the name of the widget holding the focus and
        // closes the window, so Edit returns false.
        if (f.isVisible()) {
            focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            f.close();
        }
    };
    QString script;
    // Edit returns true only for the rows whose key pressed Done, and then the script equals the
    // text.
    QCOMPARE(form.Edit(QStringLiteral("item"), &script), after == QLatin1String("done"));
    QCOMPARE(form.Text(), text);
    if (after != QLatin1String("done"))
        QCOMPARE(focus, after);
    else
        QCOMPARE(script, text);
}

void TestTii::variablePicks()
{
    Editor editor;
    QVERIFY(editor.Active());
    QComboBox *list = editor.form.VarList;
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->currentText(), QStringLiteral("{city}"));
    QVERIFY(!list->isEditable());

    // Picking with the keyboard replaces the selection and hands the focus back.
    editor.SetText(QStringLiteral("Dear NAME,"), 9, 5);
    list->setFocus();
    // Down makes "{email}" current, which inserts it over the selection; the caret ends at 5+7=12
    // and the focus is back in the script box.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(editor.form.Text(), QStringLiteral("Dear {email},"));
    QCOMPARE(editor.Caret(), 12);
    QVERIFY(editor.form.TiiText->hasFocus());

    // Picking the same entry again from the drop-down inserts it again.
    list->showPopup();
    QTRY_VERIFY(list->view()->isVisible());
    // Return in the drop-down picks the entry that is already current, and it is inserted again at
    // 12, moving the caret to 19.
    QTest::keyClick(list->view(), Qt::Key_Return);
    QCOMPARE(editor.form.Text(), QStringLiteral("Dear {email}{email},"));
    QCOMPARE(editor.Caret(), 19);

    // A refill selects the first entry and inserts nothing.
    editor.form.SetVariableNames({QStringLiteral("{a}"), QStringLiteral("{b}")});
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(list->itemText(1), QStringLiteral("{b}"));
    QCOMPARE(editor.form.Text(), QStringLiteral("Dear {email}{email},"));
    // An empty list is allowed and leaves no entries.
    editor.form.SetVariableNames({});
    QCOMPARE(list->count(), 0);
}

// The context menu offers every key and step by a name the player knows,
// and inserts it at the caret as the variable list does.
void TestTii::scriptMenuInsertsKeysAndSteps()
{
    Editor editor;
    editor.SetText(QStringLiteral("ab"), 1, 1);
    // The unique_ptr deletes the menu the form returns once the test ends.
    std::unique_ptr<QMenu> menu(editor.form.CreateScriptMenu(QPoint()));
    QMenu *insert = nullptr;
    // Finds the submenu by its title among the menu's actions.
    for (QAction *a : menu->actions())
        if (a->menu() && a->text() == QStringLiteral("Insert Key or Step"))
            insert = a->menu();
    QVERIFY(insert);
    QStringList tokens;
    for (QAction *a : insert->actions()) {
        // The token is the text before the first colon of the entry.
        const QString token = a->text().section(QLatin1Char(':'), 0, 0);
        // The braces are stripped and the name is upper-cased, and it must not be classified as a
        // Group; every entry must therefore name a key or step that the script reader accepts.
        QVERIFY2(BraceElement(UpperAZ(token.mid(1, token.size() - 2))).Type != ScriptElement::Kind::Group,
                 qPrintable(token));
        tokens << token;
    }
    QVERIFY(tokens.contains(QStringLiteral("{delay 1000}")) && tokens.contains(QStringLiteral("{esc}")));
    // The last entry inserts "{right}" at the caret: "ab" with the caret at 1 becomes "a{right}b"
    // with the caret at 8.
    insert->actions().constLast()->trigger();
    QCOMPARE(editor.form.Text(), QStringLiteral("a{right}b"));
    QCOMPARE(editor.Caret(), 8);
}

// The design size, a larger one and one narrower than the design.
void TestTii::resizeRules_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("design") << QSize(397, 234);
    QTest::newRow("larger") << QSize(640, 410);
    QTest::newRow("narrow") << QSize(220, 150);
}

// The list runs from its own left edge to the right edge, the script box fills the full width
// below it with a 1-pixel gap, and Done fills the width at the bottom. With a list 21 high and a
// button 20 high at 640 by 410, the box is 0,22 sized 640 by 367 and the button starts at 390,
// ending at 409.
void TestTii::resizeRules()
{
    QFETCH(QSize, size);
    Editor editor;
    TTiiForm &f = editor.form;
    const QPoint labelAt = f.Label1->pos();
    const int listLeft = f.VarList->x();
    const int listHeight = f.VarList->height();
    const int doneHeight = f.DoneButton->height();
    QVERIFY(listHeight >= 21);
    QVERIFY(doneHeight >= 20);
    QVERIFY(listLeft >= 111);
    QVERIFY(f.Label1->geometry().right() < listLeft);

    f.resize(size);
    // QTRY_COMPARE waits in case the window system applies the new size later.
    QTRY_COMPARE(f.size(), size);
    QCOMPARE(f.VarList->geometry(), QRect(listLeft, 0, size.width() - listLeft, listHeight));
    const QRect text(0, listHeight + 1, size.width(), size.height() - doneHeight - listHeight - 2);
    QCOMPARE(f.TiiText->geometry(), text);
    QCOMPARE(f.DoneButton->geometry(), QRect(0, text.bottom() + 2, size.width(), doneHeight));
    QCOMPARE(f.DoneButton->geometry().bottom(), size.height() - 1);
    // The label does not move when the window is resized.
    QCOMPARE(f.Label1->pos(), labelAt);

    // Hidden and shown again, the window keeps its size.
    f.hide();
    f.show();
    QCOMPARE(f.size(), size);
}

// Creates the application that the widgets need, then runs each private slot in turn.
QTEST_MAIN(TestTii)
#include "tst_tii.moc"
