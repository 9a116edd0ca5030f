/*
 * Tests the data file code: ReadDataText turns a file's bytes into a Model and a LoadResult,
 * BuildDataText turns a Model back into bytes, and LoadMainData, ReadDataFrom, SaveMainData and
 * the file helpers move those bytes to and from the disk or a QIODevice. The helpers in the
 * unnamed namespace build test files from lines: Block makes one item block, FileOf puts a header
 * without groups before blocks, and Lines joins lines with an end-of-line. Every test builds a
 * fresh Model and a fresh Formats from Dotted() before each read, because ReadDataText can change
 * the Formats it is given (see decimalSeparatorSwitch). FailingSource and SizedSource are devices
 * for ReadDataFrom that fail partway or report a size other than their bytes. CompareLoads is the
 * measure that makes a device or disk load count as equal to a load of the same bytes in memory.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "AtomicFile.h"
#include "DataFile.h"
#include "support/DayText.h"
#include "FileRead.h"
#include "TextCodec.h"
#include "support/FailingDisk.h"

using namespace kelpo;

namespace {

// Sep is the line that ends a header or an item block: 41 dashes and then byte 0x03. BadSep has
// only the dashes, and separatorWithoutEndByte shows that it ends nothing.
const QByteArray Sep = QByteArray(41, '-') + '\x03';
const QByteArray BadSep = QByteArray(41, '-');
// The exact text ReadDataText puts in itemErrors for a block it drops. The block's name follows
// it, as in LoadError + "Two".
const QString LoadError = QStringLiteral("Error loading entry. Entry will be ignored.\nPossible name: ");

// 10 December 2026 12:00.
const double Now = 46366.5;

// Day-first dotted dates, 24-hour times and '.' as the decimal separator, with the last argument
// passed as it stands. Each call returns a new value, so a test whose read changed the separator
// can start again with f = Dotted().
Formats Dotted()
{
    return Formats::Make(QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm"), QLatin1Char('.'), 2026);
}

// Every line gets the end-of-line after it, the last one too, so a non-empty result always ends
// with eol. An empty list gives an empty array. Tests pass "\n" here to get files with lone LFs.
QByteArray Lines(const QByteArrayList &lines, const QByteArray &eol = "\r\n")
{
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + eol;
    return out;
}

// A file without groups holding the given blocks.
QByteArray FileOf(const QByteArrayList &blocks, int count)
{
    // The count is written as given, not counted from the blocks, so a caller can make the header
    // disagree with what follows it.
    return Lines({"NumGroups: 0", "Number of items: " + QByteArray::number(count), Sep}) + Lines(blocks);
}

// Ten lines at indexes 0 to 9: Item, Name, Group, Site, Keys, Last1, Ends1, Freq, one comment line
// "comment of <name>", and Sep. So mid(0, 8) ends after the frequency line, and mid(8) is the
// comment and the separator. The default dates read as 09.12.2025 12:00 and 19.03.2026 (the
// "current" row of blockForms).
QByteArrayList Block(const QByteArray &name, const QByteArray &last = "Last1: 46000.5",
                     const QByteArray &ends = "Ends1: 46100")
{
    return {"Item: 1", "Name: " + name, "Group: ,1,", "Site: http://a.example/", "Keys: {tab}",
            last, ends, "Freq: 2,5", "comment of " + name, Sep};
}

// The item names in model order, so a test checks in one comparison both which items were kept and
// their order.
QStringList Names(const Model &m)
{
    QStringList names;
    for (int i = 0; i < m.Items.Count(); ++i)
        names << m.Items.At(i)->Name;
    return names;
}

// Only the name and the two day numbers are set; the other fields keep the defaults of a new Rec.
// The model takes the record, and the returned pointer lets a test fill in more fields.
Rec *AddItem(Model &m, const QString &name, double last, double ends)
{
    auto r = std::make_unique<Rec>();
    r->Name = name;
    r->Last = last;
    r->Ends = ends;
    return m.Items.Append(std::move(r));
}

// A file that cannot be opened gives the marker text instead of empty bytes, so a missing file
// never matches an expected empty or short content.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// True only when the file opened and every byte was written; the QFile closes the file when it
// goes out of scope.
bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A whole file of `n` items, one of them with letters beyond ASCII.
QByteArray WholeFile(int n)
{
    // Item 2 gets a name with letters beyond ASCII and the rest get "Item <n>". damagedForms
    // checks that name at index 1 and the comment of item 200 at index 199.
    QByteArrayList blocks;
    for (int i = 1; i <= n; ++i)
        blocks += Block(i == 2 ? QByteArray("Zo\xC3\xAB Stra\xC3\x9F" "e") : "Item " + QByteArray::number(i));
    return FileOf(blocks, n);
}

// The UTF-8 is decoded first, and then each UTF-16 code unit of the QString is written as two
// bytes after the matching byte order mark. A character beyond the BMP therefore comes out as its
// two surrogate units, as a UTF-16 file holds it.
QByteArray Utf16(const QByteArray &utf8, bool bigEndian)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        // hi and lo are the upper and lower byte of the code unit; the byte order only decides
        // which one goes first.
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// The bytes of a file, failing with an error once `failAt` bytes were read.
class FailingSource : public QIODevice {
public:
    // The device opens itself, so it can go straight to ReadDataFrom. Random access and a size of
    // all its bytes make it look like an ordinary whole file until a read reaches failAt.
    FailingSource(const QByteArray &bytes, qint64 failAt) : bytes_(bytes), failAt_(failAt) { open(ReadOnly); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return bytes_.size(); }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        // A read gives bytes only up to failAt and the end of the data. For example, with failAt
        // 10 a read of 100 at position 0 returns 10 bytes, and the next read at position 10
        // returns -1 with the error text. With failAt 0 the very first read fails.
        const qint64 at = pos();
        if (at >= failAt_) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = std::min({max, failAt_ - at, qint64(bytes_.size()) - at});
        std::memcpy(data, bytes_.constData() + at, size_t(n));
        return n;
    }
    // Writes are refused; the device exists only to be read.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 failAt_;
};

// The bytes of a file that gives `size` as its size (a file that grew
// since, or one of any size without its bytes), noting the reads asked for.
class SizedSource : public QBuffer {
public:
    // The buffer reads the caller's array in place. Unbuffered makes every read the reader makes
    // reach readData unmerged, so asked records the reader's own requests.
    SizedSource(QByteArray *bytes, qint64 size) : QBuffer(bytes), size_(size) { open(ReadOnly | Unbuffered); }
    // The reported size ignores the buffer's length: a smaller one stands for a file that grew
    // after giving its size, and a larger one for a huge file with no bytes behind it.
    qint64 size() const override { return size_; }
    QList<qint64> asked;  // the bytes each read asked for

protected:
    qint64 readData(char *data, qint64 max) override
    {
        // Records the size asked for before the buffer answers, also for the read that finds the
        // end and returns 0.
        asked.append(max);
        return QBuffer::readData(data, max);
    }

private:
    qint64 size_;
};

// Two loads gave the same: the same outcome and messages, and the same
// model down to the last bit of every date.
void CompareLoads(const LoadResult &a, const Model &ma, const LoadResult &b, const Model &mb)
{
    // QCOMPARE returns from this helper on the first difference, not from the calling test, so
    // callers should expect nothing after CompareLoads to matter once it has failed. The test is
    // still marked as failed.
    QCOMPARE(a.opened, b.opened);
    QCOMPARE(a.whole, b.whole);
    QCOMPARE(a.damage, b.damage);
    QCOMPARE(a.itemErrors, b.itemErrors);
    QCOMPARE(a.groupError, b.groupError);
    QCOMPARE(a.listedItems, b.listedItems);
    QCOMPARE(ma.NumGroups, mb.NumGroups);
    // The group table is read from index 1 up to NumGroups, the same way every test indexes it.
    for (int g = 1; g <= ma.NumGroups; ++g) {
        QCOMPARE(ma.GroupTable[size_t(g)].GroupName, mb.GroupTable[size_t(g)].GroupName);
        QCOMPARE(ma.GroupTable[size_t(g)].GroupNumber, mb.GroupTable[size_t(g)].GroupNumber);
    }
    QCOMPARE(ma.Items.Count(), mb.Items.Count());
    for (int i = 0; i < ma.Items.Count(); ++i) {
        const Rec &x = *ma.Items.At(i), &y = *mb.Items.At(i);
        QCOMPARE(x.Name, y.Name);
        QCOMPARE(x.Group, y.Group);
        QCOMPARE(x.Site, y.Site);
        QCOMPARE(x.Keys, y.Keys);
        QCOMPARE(x.Comments, y.Comments);
        QCOMPARE(x.Freq, y.Freq);
        QCOMPARE(x.Count, y.Count);
        // The dates are compared bit by bit, since QCOMPARE on doubles compares fuzzily and would
        // let a tiny difference from a different parse path pass.
        QCOMPARE(std::memcmp(&x.Last, &y.Last, sizeof x.Last), 0);
        QCOMPARE(std::memcmp(&x.Ends, &y.Ends, sizeof x.Ends), 0);
    }
}

}  // namespace

class TestDataFile : public QObject {
    Q_OBJECT

private slots:
    // Each row gives bytes, whether IsValidUtf8 accepts them, and what DecodeText makes of them.
    // For the invalid UTF-8 rows the expected text has one character per input byte, which the
    // "1252" rows name as Windows-1252. Only a leading UTF-16 byte order mark makes DecodeText
    // read UTF-16, even though such bytes are never valid UTF-8.
    void textCodec_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("ascii") << QByteArray("abc") << true << "abc";
        QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << true << QString(QChar(0xE9));
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true << QString::fromUcs4(U"\U0001F600");
        QTest::newRow("byte order mark dropped") << QByteArray("\xEF\xBB\xBF" "abc") << true << "abc";
        // Found by fuzzing: the U+FEFF after the mark was dropped as well.
        QTest::newRow("only one mark dropped") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "abc") << true
                                               << QString(QChar(0xFEFF)) + "abc";
        QTest::newRow("overlong") << QByteArray("\xC0\x80") << false << QString::fromUtf8("\xC3\x80\xE2\x82\xAC");
        QTest::newRow("overlong three") << QByteArray("\xE0\x80\xAF") << false << QString::fromUtf16(u"\u00E0\u20AC\u00AF");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << QString::fromUtf16(u"\u00ED\u00A0\u20AC");
        QTest::newRow("above range") << QByteArray("\xF4\x90\x80\x80") << false << QString::fromUtf16(u"\u00F4\u0090\u20AC\u20AC");
        // These rows put the odd bytes after 16 and after 70 plain ASCII bytes, around the runs of
        // 64 the row names speak of. One bad byte far into the text must still make the whole text
        // invalid, and a good two-byte letter there must not.
        QTest::newRow("bad byte after a long ascii run")
            << QByteArray("0123456789abcdef\xE9") << false << QString::fromUtf16(u"0123456789abcdef\u00E9");
        QTest::newRow("bad byte inside a run of 64")
            << QByteArray(70, 'a') + "\xE9" + QByteArray(70, 'b') << false
            << QString(70, QLatin1Char('a')) + QChar(0xE9) + QString(70, QLatin1Char('b'));
        QTest::newRow("a letter between runs of 64")
            << QByteArray(70, 'a') + "\xC3\xA9" + QByteArray(130, 'b') << true
            << QString(70, QLatin1Char('a')) + QChar(0xE9) + QString(130, QLatin1Char('b'));
        QTest::newRow("cut short") << QByteArray("a\xC3") << false << QString::fromUtf16(u"a\u00C3");
        QTest::newRow("1252 letters") << QByteArray("Caf\xE9 \x80 \x93q\x94 \x9F") << false
                                      << QString::fromUtf16(u"Caf\u00E9 \u20AC \u201Cq\u201D \u0178");
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFEZ\0\xEB\0", 6) << false << QString::fromUtf16(u"Z\u00EB");
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0Z\0\xEB", 6) << false << QString::fromUtf16(u"Z\u00EB");
        // Only the first mark is taken as the byte order mark; a second one stays in the text as
        // U+FEFF, just as in the UTF-8 row "only one mark dropped".
        QTest::newRow("UTF-16, a pair and a second mark kept")
            << QByteArray("\xFF\xFE\xFF\xFE\x3D\xD8\x00\xDE", 8) << false << QString(QChar(0xFEFF)) + QString::fromUcs4(U"\U0001F600");
        // Found by fuzzing: half a pair could not be written back.
        QTest::newRow("UTF-16, half a pair") << QByteArray("\xFF\xFE\x00\xD8Z\0\x00\xDC", 8) << false
                                             << QString::fromUtf16(u"\uFFFDZ\uFFFD");
        // Bytes with no Windows-1252 letter come through as the control characters of the same
        // number, not as U+FFFD.
        QTest::newRow("1252 unassigned kept") << QByteArray("\x81\x8D\x8F\x90\x9D") << false
                                              << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
    }
    // Both functions are checked on the same bytes, so a row also pins down how the validity check
    // and the decoder agree.
    void textCodec()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(QString, decoded);
        QCOMPARE(IsValidUtf8(bytes), valid);
        QCOMPARE(DecodeText(bytes), decoded);
    }

    // Names and addresses: a leading U+FEFF is a character, a value is cut
    // at 255 characters without splitting a surrogate pair, and a file with
    // bytes that are not UTF-8 reads as Windows-1252.
    void nameAndAddressText_data()
    {
        // Worked numbers for the 255-character cut: in "a pair at the cut" the emoji would take
        // characters 255 and 256, so it is dropped whole and only the 254 'a' remain, along with
        // the 'z' after it. In "long, cut" 20000 'q' keep their first 255, and the letter after
        // them is lost.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("ascii") << QByteArray("Contest 12 - win a prize worth 500 euros") << "Contest 12 - win a prize worth 500 euros";
        // The letter comes after 16 ASCII bytes, so it lies beyond a first run of that length.
        QTest::newRow("a letter after sixteen") << QByteArray("Contest 12 - win\xC3\xA9!") << "Contest 12 - win\u00E9!";
        QTest::newRow("not UTF-8") << QByteArray("ab\xC3(\xFF\x80") << QStringLiteral("ab\u00C3(\u00FF\u20AC");
        QTest::newRow("a leading U+FEFF is a character") << QByteArray("\xEF\xBB\xBFx") << QStringLiteral("\uFEFFx");
        QTest::newRow("a pair at the cut") << QByteArray(254, 'a') + "\xF0\x9F\x98\x80z" << QString(254, QLatin1Char('a'));
        QTest::newRow("long, cut") << QByteArray(20000, 'q') + "\xC3\xA9" << QString(255, QLatin1Char('q'));
    }
    // The same bytes go into both the Name and the Site line, with the group and script lines
    // empty, and the file must still read whole.
    void nameAndAddressText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        Model m;
        Formats f = Dotted();
        const QByteArray file = FileOf({"Item: 1", "Name: " + bytes, "Group: ", "Site: " + bytes, "Keys: ",
                                        "Last1: 46000.5", "Ends1: 46100", "Freq: 2,5", Sep},
                                       1);
        QVERIFY(ReadDataText(file, m, f, Now).whole);
        QCOMPARE(m.Items.Count(), 1);
        QCOMPARE(m.Items.At(0)->Name, text);
        QCOMPARE(m.Items.At(0)->Site, text);
    }

    // The fields column lists name, group, site, keys, the last date as date-time text, the end
    // date as date text, and the comments. The comment lines are joined with CRLF whatever line
    // ends the file has.
    void blockForms_data()
    {
        QTest::addColumn<QByteArrayList>("block");
        QTest::addColumn<QStringList>("fields");  // Name Group Site Keys Last Ends Comments
        QTest::addColumn<int>("freq");
        QTest::addColumn<int>("count");

        QTest::newRow("current")
            << QByteArrayList{"Item: 1", "Name: Daily Draw", "Group: ,2,", "Site: http://a.example/",
                              "Keys: {tab}x{enter}", "Last1: 46000.5", "Ends1: 46100", "Freq: 2,5",
                              "first line", "second line", Sep}
            << QStringList{"Daily Draw", ",2,", "http://a.example/", "{tab}x{enter}", "09.12.2025 12:00",
                           "19.03.2026", "first line\r\nsecond line"}
            << 2 << 5;
        // Old form: a "Desc:" line and dates as text. The description becomes the first comment
        // line, then a blank line, then the block's own comment lines. With no comment lines
        // ("desc alone") the blank line still leaves a trailing CRLF, and an empty description
        // ("empty desc") adds nothing.
        QTest::newRow("desc with comments")
            << QByteArrayList{"Item: 1", "Name: Old", "Desc: the rules", "Site: s", "Last: 01.02.2020 10:30",
                              "Ends: 01.03.2021", "Freq: 3,4", "line", Sep}
            << QStringList{"Old", "", "s", "", "01.02.2020 10:30", "01.03.2021", "the rules\r\n\r\nline"}
            << 3 << 4;
        QTest::newRow("desc alone")
            << QByteArrayList{"Item: 1", "Name: Old", "Desc: the rules", "Site: s", "Last: 01.02.2020 10:30",
                              "Ends: 01.03.2021", "Freq: 3", Sep}
            << QStringList{"Old", "", "s", "", "01.02.2020 10:30", "01.03.2021", "the rules\r\n"} << 3 << 0;
        QTest::newRow("empty desc")
            << QByteArrayList{"Item: 1", "Name: Old", "Desc: ", "Site: s", "Last: 01.02.2020 10:30",
                              "Ends: 01.03.2021", "Freq: 3,4", "line", Sep}
            << QStringList{"Old", "", "s", "", "01.02.2020 10:30", "01.03.2021", "line"} << 3 << 4;
        // Without an Ends line the end date is one year after Now (10.12.2026 gives 10.12.2027).
        // "Freq: 9" with no count gives a count of 0.
        QTest::newRow("oldest frequency line")
            << QByteArrayList{"Item: 1", "Name: Oldest", "Group: ,1,", "Site: s", "Keys: k", "Last: 02.02.2020",
                              "Freq: 9", Sep}
            << QStringList{"Oldest", ",1,", "s", "k", "02.02.2020 00:00", "10.12.2027", ""} << 9 << 0;
        // Old-form dates that cannot be parsed fall back to Now and raise no item error. The
        // current form is stricter: a bad Last1 drops the item (see unreadableEntry).
        QTest::newRow("old dates that do not convert")
            << QByteArrayList{"Item: 1", "Name: N", "Group: ", "Site: s", "Keys: ", "Last: yesterday",
                              "Ends: soon", "Freq: 1,1", "c", Sep}
            << QStringList{"N", "", "s", "", "10.12.2026 12:00", "10.12.2026", "c"} << 1 << 1;
        // A time with no date gets the date 30.12.1899, as the expected text shows.
        QTest::newRow("bare time is a date-time")
            << QByteArrayList{"Item: 1", "Name: N", "Group: ", "Site: s", "Keys: ", "Last: 10:30",
                              "Ends: 01.03.2021", "Freq: 1,1", Sep}
            << QStringList{"N", "", "s", "", "30.12.1899 10:30", "01.03.2021", ""} << 1 << 1;
        // Current blocks that differ only in the group line, the frequency
        // line and the comment lines.
        auto plain = [](const QByteArray &groupLine, const QByteArray &freqLine,
                        const QByteArrayList &comments) {
            // Eight fixed lines with the group line and the frequency line as given, then the
            // comment lines and Sep. fieldsOf gives the matching expectation with the default
            // dates.
            return QByteArrayList{"Item: 1", "Name: N", groupLine, "Site: s", "Keys: ", "Last1: 46000.5",
                                  "Ends1: 46100", freqLine} + comments + QByteArrayList{Sep};
        };
        auto fieldsOf = [](const QString &group, const QString &comments) {
            return QStringList{"N", group, "s", "", "09.12.2025 12:00", "19.03.2026", comments};
        };
        // A line of another kind in the group's place reads as an empty group. A single blank
        // comment line gives empty comments.
        QTest::newRow("unknown group line, no counter")
            << plain("Other: x", "Freq: 7", {""}) << fieldsOf("", "") << 7 << 0;
        // "12x" reads as 12. "1234567" reads as 123456, so only the first six digits of the count
        // are taken.
        QTest::newRow("numbers read leniently")
            << plain("Group: ", "Freq: 12x,1234567", {}) << fieldsOf("", "") << 12 << 123456;
        QTest::newRow("negative numbers") << plain("Group: ", "Freq: -3,-2", {}) << fieldsOf("", "") << -3 << -2;
        // With comment lines "", "", "text", "" the comments are "text\r\n": blank lines before
        // the first text are dropped, and the one after it remains as a trailing break.
        QTest::newRow("leading blank comment lines lost, trailing kept")
            << plain("Group: ", "Freq: 0,0", {"", "", "text", ""}) << fieldsOf("", "text\r\n") << 0 << 0;
        // A group text with a negative number is kept as it is; nothing checks that the groups
        // exist.
        QTest::newRow("trash") << plain("Group: ,-1,", "Freq: 0,0", {""}) << fieldsOf(",-1,", "") << 0 << 0;
        // Equal bytes in different places are different values: the script
        // line and a comment line that reads the same.
        QTest::newRow("comment that reads like the script line")
            << QByteArrayList{"Item: 1", "Name: N", "Group: ,1,", "Site: s", "Keys: ", "Last1: 46000.5",
                              "Ends1: 46100", "Freq: 2,5", "Keys: ", Sep}
            << QStringList{"N", ",1,", "s", "", "09.12.2025 12:00", "19.03.2026", "Keys: "} << 2 << 5;
        // A block cut off after its group line still makes an item: the missing text fields are
        // empty, the dates are Now and the numbers are 0, with no item error.
        QTest::newRow("cut off by the end of the file")
            << QByteArrayList{"Item: 1", "Name: Cut", "Group: ,1,"}
            << QStringList{"Cut", ",1,", "", "", "10.12.2026 12:00", "10.12.2026", ""} << 0 << 0;
    }
    // Each row is read twice, once with CRLF and once with lone LF line ends, and both must give
    // the same fields. Only opened is checked, not whole, and no row may mark the item as done.
    void blockForms()
    {
        QFETCH(QByteArrayList, block);
        QFETCH(QStringList, fields);
        QFETCH(int, freq);
        QFETCH(int, count);
        for (const QByteArray &eol : {QByteArray("\r\n"), QByteArray("\n")}) {
            const QByteArray file = Lines({"NumGroups: 0", "Number of items: 1", Sep}, eol) + Lines(block, eol);
            Model m;
            Formats f = Dotted();
            const LoadResult res = ReadDataText(file, m, f, Now);
            QVERIFY(res.opened);
            QVERIFY(res.itemErrors.isEmpty());
            QCOMPARE(m.Items.Count(), 1);
            const Rec &r = *m.Items.At(0);
            QCOMPARE(QStringList({r.Name, r.Group, r.Site, r.Keys, DateTimeText(r.Last, f), DateText(r.Ends, f),
                                  r.Comments}),
                     fields);
            QCOMPARE(r.Freq, freq);
            QCOMPARE(r.Count, count);
            QVERIFY(!r.Done);
        }
    }

    void separatorWithoutEndByte()
    {
        // The header's separator lacks the end byte too, and item One is still read.
        QByteArrayList lines{"NumGroups: 0", "Number of items: 3", BadSep};
        QByteArrayList swallowed;
        // Without the end byte no block ends, so item One takes every later line as its comments.
        // For One that is b.mid(8), its comment and its BadSep; for Two and Three it is all ten of
        // their lines.
        for (const QByteArray name : {"One", "Two", "Three"}) {
            QByteArrayList b = Block(name);
            b.last() = BadSep;
            lines += b;
            // Everything after the first frequency line except the very last line.
            if (name == "One")
                swallowed += b.mid(8);
            else
                swallowed += b;
        }
        // The file's very last line, the final BadSep, is not part of One's comments.
        swallowed.removeLast();
        Model m;
        Formats f = Dotted();
        ReadDataText(Lines(lines), m, f, Now);
        QCOMPARE(Names(m), QStringList{"One"});
        QCOMPARE(m.Items.At(0)->Comments, QString::fromLatin1(swallowed.join("\r\n")));
    }

    void longTextsCut()
    {
        // Repeating é 300 times makes 600 bytes, and the name and the group name are cut to 255
        // characters, not to 255 bytes.
        const QByteArray e = "\xC3\xA9";  // é: two bytes, one character
        const QByteArray file = Lines({"NumGroups: 1", "GroupName1=" + e.repeated(300), "GroupNumber1=1",
                                       "Number of items: 1", Sep, "Item: 1", "Name: " + e.repeated(300),
                                       "Group: ," + QByteArray(300, '1'), "Site: " + QByteArray(300, 's'),
                                       "Keys: " + QByteArray(1000, 'k'), "Last1: 46000.5", "Ends1: 46100",
                                       "Freq: 0,0", QByteArray(1000, 'c'), Sep});
        Model m;
        Formats f = Dotted();
        ReadDataText(file, m, f, Now);
        const QString e255 = QString(255, QChar(0xE9));
        QCOMPARE(m.GroupTable[1].GroupName, e255);
        const Rec &r = *m.Items.At(0);
        QCOMPARE(r.Name, e255);
        // The group text "," plus 300 digits is 301 characters, cut to 255: the comma and 254
        // digits. The script and the comments are 1000 characters each and are not cut.
        QCOMPARE(r.Group, QLatin1Char(',') + QString(254, QLatin1Char('1')));
        QCOMPARE(r.Site, QString(255, QLatin1Char('s')));
        QCOMPARE(r.Keys, QString(1000, QLatin1Char('k')));
        QCOMPARE(r.Comments, QString(1000, QLatin1Char('c')));
    }

    void decimalSeparatorSwitch()
    {
        // A whole number (midnight) holds no separator and switches it; the
        // next line holding the other one switches it back.
        Model m;
        Formats f = Dotted();
        // Last1 46000 holds no separator and switches f from '.' to ','. The date still reads as
        // midnight, because a whole number means the same with either separator.
        ReadDataText(FileOf(Block("Midnight", "Last1: 46000"), 1), m, f, Now);
        QCOMPARE(f.DecimalSeparator(), QLatin1Char(','));
        QCOMPARE(DateTimeText(m.Items.At(0)->Last, f), QStringLiteral("09.12.2025 00:00"));

        // f was switched by the read above, so it is set back. m is read into again without
        // clearing, and the three expected dates require the second read to replace the first
        // read's item rather than add to it.
        f = Dotted();
        const QByteArray file = FileOf(Block("A", "Last1: 46000") + Block("B", "Last1: 46000,5") +
                                           Block("C", "Last1: 46000.25"),
                                       3);
        ReadDataText(file, m, f, Now);
        QCOMPARE(f.DecimalSeparator(), QLatin1Char('.'));
        QStringList lasts;
        for (int i = 0; i < m.Items.Count(); ++i)
            lasts << DateTimeText(m.Items.At(i)->Last, f);
        // A switches the separator to ',', so B's "46000,5" reads as noon. C's "46000.25" holds
        // '.', switches it back and reads as 06:00, which leaves f at '.'.
        QCOMPARE(lasts, QStringList({"09.12.2025 00:00", "09.12.2025 12:00", "09.12.2025 06:00"}));
    }

    // Every block in the file is read, whatever the header says; a count that
    // does not match marks the file as not read whole, so it is kept.
    void headerCount_data()
    {
        // Only a count equal to the two blocks present keeps the file whole; zero, negative,
        // higher and lower counts all mark damage. "0000002" reads as 2, so the count is not cut
        // at five digits. A missing NumGroups line and a negative group count both give no groups
        // and no group error.
        QTest::addColumn<QByteArrayList>("header");
        QTest::addColumn<bool>("whole");
        QTest::newRow("right") << QByteArrayList{"NumGroups: 0", "Number of items: 2"} << true;
        QTest::newRow("too high") << QByteArrayList{"NumGroups: 0", "Number of items: 5"} << false;
        QTest::newRow("too low") << QByteArrayList{"NumGroups: 0", "Number of items: 1"} << false;
        QTest::newRow("zero") << QByteArrayList{"NumGroups: 0", "Number of items: 0"} << false;
        QTest::newRow("negative") << QByteArrayList{"NumGroups: 0", "Number of items: -2"} << false;
        QTest::newRow("more than five digits") << QByteArrayList{"NumGroups: 0", "Number of items: 0000002"} << true;
        QTest::newRow("no group part") << QByteArrayList{"Number of items: 2"} << true;
        QTest::newRow("negative group count") << QByteArrayList{"NumGroups: -4", "Number of items: 2"} << true;
    }
    // Two blocks follow every header, and both must always be read, B's comment included. The
    // count only decides whether the file counts as whole.
    void headerCount()
    {
        QFETCH(QByteArrayList, header);
        QFETCH(bool, whole);
        const QByteArray file = Lines(header + QByteArrayList{Sep}) + Lines(Block("A") + Block("B"));
        Model m;
        Formats f = Dotted();
        const LoadResult res = ReadDataText(file, m, f, Now);
        QCOMPARE(m.Items.Count(), 2);
        QCOMPARE(m.NumGroups, 0);
        QVERIFY(res.groupError.isEmpty());
        QCOMPARE(m.Items.At(1)->Comments, QStringLiteral("comment of B"));
        QCOMPARE(res.whole, whole);
        // A damage text is given exactly when the file is not whole.
        QCOMPARE(res.damage.isEmpty(), whole);
    }

    // Forms of damage met in real files: the reader reads what it can and
    // says whether that was the whole file.
    void damagedForms_data()
    {
        // Damaged files lose a varying number of items, so each row gives a range of item counts,
        // not one number.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("fewest");  // items read, at least
        QTest::addColumn<int>("most");    // and at most

        const int n = 200;
        const QByteArray whole = WholeFile(n);
        QByteArray junkHead = whole;
        // The fixed seed makes the junk rows the same on every run, so the ranges for them stay
        // stable.
        QRandomGenerator random(7);
        // The first 4096 bytes of the 200-item file are overwritten with random bytes, destroying
        // the header and the first blocks. Between 160 and 199 items must still be found.
        for (int i = 0; i < 4096; ++i)
            junkHead[i] = char(random.bounded(256));
        QByteArray binary(1 << 20, Qt::Uninitialized);
        for (char &c : binary)
            c = char(random.bounded(256));
        QByteArray zero = whole;
        zero.replace("Number of items: 200", "Number of items: 0");
        QByteArray few = whole;
        few.replace("Number of items: 200", "Number of items: 20");
        QByteArray noSite = whole;
        // replace changes every occurrence, so every block loses its Site line. All 200 items are
        // still read, but the file is not whole.
        noSite.replace("Site: http://a.example/\r\nKeys", "Keys");
        QByteArray afterLast = whole + "stray text\r\n";

        QTest::newRow("whole") << whole << true << n << n;
        // The copy is needed because replace changes the array it is called on, and whole is used
        // by the other rows.
        QTest::newRow("whole, LF line ends") << QByteArray(whole).replace("\r\n", "\n") << true << n << n;
        QTest::newRow("whole, blank lines after") << whole + "\r\n\r\n" << true << n << n;
        QTest::newRow("whole, UTF-16 LE") << Utf16(whole, false) << true << n << n;
        QTest::newRow("whole, UTF-16 BE") << Utf16(whole, true) << true << n << n;
        // An empty file is a whole file with no items.
        QTest::newRow("empty") << QByteArray() << true << 0 << 0;
        QTest::newRow("count 0, items after it") << zero << false << n << n;
        QTest::newRow("count too small") << few << false << n << n;
        QTest::newRow("first 4 KiB junk") << junkHead << false << n - 40 << n - 1;
        QTest::newRow("1 MB binary junk") << binary << false << 0 << 0;
        QTest::newRow("one 1 MB line") << QByteArray(1 << 20, 'x') << false << 0 << 0;
        // Cutting the 200-item file at half its bytes must leave between 95 and 105 items.
        QTest::newRow("cut at half") << whole.left(whole.size() / 2) << false << n / 2 - 5 << n / 2 + 5;
        QTest::newRow("an item's line missing") << noSite << false << n << n;
        QTest::newRow("text after the last item") << afterLast << false << n << n;
        QTest::newRow("a web page") << QByteArray("<!DOCTYPE html>\n<html><body>Kelpo</body></html>\n") << false << 0 << 0;
        // The unparsable Last1 drops B only, and the dropped item makes the file not whole.
        QTest::newRow("a date that does not convert")
            << FileOf(Block("A") + Block("B", "Last1: soon") + Block("C"), 3) << false << 2 << 2;
    }
    void damagedForms()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, whole);
        QFETCH(int, fewest);
        QFETCH(int, most);
        Model m;
        Formats f = Dotted();
        const LoadResult res = ReadDataText(file, m, f, Now);
        // On failure the damage text is printed, so a wrong result shows what the reader
        // complained about.
        QVERIFY2(res.whole == whole, qPrintable(res.damage));
        QCOMPARE(res.damage.isEmpty(), whole);
        QVERIFY2(m.Items.Count() >= fewest && m.Items.Count() <= most, qPrintable(QString::number(m.Items.Count())));
        // What was read is read right, letters beyond ASCII included.
        if (whole && m.Items.Count() == 200) {
            QCOMPARE(m.Items.At(1)->Name, QString::fromUtf8("Zo\xC3\xAB Stra\xC3\x9F" "e"));
            QCOMPARE(m.Items.At(199)->Comments, QStringLiteral("comment of Item 200"));
        }
    }

    // A comment line equal to the separator would end its item's block in
    // the saved file and leave the lines after it to no item: it is saved
    // without its U+0003, and the file reads back whole.
    void separatorLineInComments_data()
    {
        // sep is the separator line and dashes is the same line without its last character. A
        // comment line equal to sep, between CRLFs or lone LFs or at the end, is saved as dashes,
        // and lone LFs come back as CRLF. A line that only holds sep, followed by its own CR or
        // preceded by other text, is not a separator line and is kept as it is.
        QTest::addColumn<QString>("comments");
        QTest::addColumn<QString>("loaded");  // the comments after a save and a load
        const QString sep = ItemSeparator, dashes = ItemSeparator.chopped(1);
        QTest::newRow("between lines") << "a\r\n" + sep + "\r\nb" << "a\r\n" + dashes + "\r\nb";
        QTest::newRow("alone") << sep << dashes;
        QTest::newRow("last, and twice") << "a\r\n" + sep + "\r\n" + sep << "a\r\n" + dashes + "\r\n" + dashes;
        QTest::newRow("between lone LFs") << "a\n" + sep + "\nb" << "a\r\n" + dashes + "\r\nb";
        QTest::newRow("with a CR of its own: no separator") << sep + "\r" << sep + "\r";
        QTest::newRow("inside a line: no separator") << "x" + sep << "x" + sep;
    }
    // A second item B follows A, so a block that ended early would show up as a wrong B or an
    // error.
    void separatorLineInComments()
    {
        QFETCH(QString, comments);
        QFETCH(QString, loaded);
        Model m;
        AddItem(m, QStringLiteral("A"), 46000.5, 46100)->Comments = comments;
        AddItem(m, QStringLiteral("B"), 46000.5, 46100)->Comments = QStringLiteral("b");
        QByteArray file;
        QVERIFY(BuildDataText(m, Dotted(), &file));
        Model back;
        Formats f = Dotted();
        const LoadResult res = ReadDataText(file, back, f, Now);
        QVERIFY2(res.whole, qPrintable(res.damage));
        QCOMPARE(Names(back), QStringList({"A", "B"}));
        QCOMPARE(back.Items.At(0)->Comments, loaded);
        QCOMPARE(back.Items.At(1)->Comments, QStringLiteral("b"));
    }

    // An old-form description that is a separator line loads as a comment
    // line, and survives a save and a load with the comment lines after it.
    void oldDescriptionSeparator()
    {
        // The description line holds the whole separator, end byte included.
        const QByteArray file = Lines({"NumGroups: 0", "Number of items: 1", Sep, "Item: 1", "Name: Old", "Desc: " + Sep,
                                       "Site: s", "Last: 01.02.2020 10:30", "Ends: 01.03.2021", "Freq: 3,4", "line", Sep});
        Model m;
        Formats f = Dotted();
        QVERIFY(ReadDataText(file, m, f, Now).whole);
        QByteArray saved;
        QVERIFY(BuildDataText(m, f, &saved));
        Model back;
        const LoadResult res = ReadDataText(saved, back, f, Now);
        QVERIFY2(res.whole, qPrintable(res.damage));
        QCOMPARE(back.Items.Count(), 1);
        // After a save and a load the description has become dashes without the end byte, followed
        // by the blank line that follows a description and then the comment line.
        QCOMPARE(back.Items.At(0)->Comments, ItemSeparator.chopped(1) + QStringLiteral("\r\n\r\nline"));
    }

    // A file read from the disk gives exactly what its bytes give: damaged
    // files, other encodings found only far into the file, a byte order
    // mark, and large blocks.
    void readFromDisk_data()
    {
        // All the damagedForms rows are used here too, since the columns are the same, with more
        // rows that matter only when the bytes come from the disk.
        damagedForms_data();
        const QByteArray whole = WholeFile(200);
        QByteArray late1252 = whole;
        // The only byte that is not UTF-8 sits in item 190's comment, far from the start. A disk
        // read must decode the whole file as Windows-1252 all the same and still read it whole.
        late1252.replace("comment of Item 190", "comment of Item 190 \xE9");
        QByteArray hugeComment = FileOf(Block("A") + Block("B") + Block("C"), 3);
        // B's comment becomes about 79 KB of lines with mixed CRLF and lone LF ends.
        hugeComment.replace("comment of B", "x\r\n" + QByteArray(70000, 'y') + "\ny\r\n\r\n" + QByteArray(9000, 'z'));
        QTest::newRow("Windows-1252 in the last items") << late1252 << true << 200 << 200;
        QTest::newRow("UTF-8 byte order mark") << "\xEF\xBB\xBF" + whole << true << 200 << 200;
        // A byte order mark, 60 blanks and a lone CR before the header: all 200 items are read,
        // but the file is not whole.
        QTest::newRow("UTF-8 byte order mark, long first line")
            << "\xEF\xBB\xBF" + QByteArray(60, ' ') + "\r" + whole << false << 200 << 200;
        QTest::newRow("a comment of 79 KB") << hugeComment << true << 3 << 3;
        // Two groups, and a second block with lone LFs, a line with a CR of its own, and day
        // numbers that switch the decimal separator. The ',' in A's Last1 switches it, and
        // "46100.0" switches it back.
        QTest::newRow("groups, comments with lone LFs and a switched separator")
            << Lines({"NumGroups: 2", "GroupName1=Daily", "GroupNumber1=1", "GroupName2=Zo\xC3\xAB", "GroupNumber2=7",
                      "Number of items: 2", Sep})
                   + Lines(Block("A", "Last1: 46000,25")) + Lines({"Item: 2", "Name: B", "Group: ,7,", "Site: s",
                                                                    "Keys: ", "Last1: 46001,5", "Ends1: 46100.0",
                                                                    "Freq: 3,1", "", "one", "two\r", "", Sep},
                                                                   "\n")
            << true << 2 << 2;
    }
    // Only the file column is used. The expected result is ReadDataText on the same bytes in
    // memory, and the disk load must match it fully, end separator included.
    void readFromDisk()
    {
        QFETCH(QByteArray, file);
        Model whole;
        Formats wholeFormats = Dotted();
        const LoadResult expected = ReadDataText(file, whole, wholeFormats, Now);
        QTemporaryDir dir;
        const QString path = dir.filePath("Kelpo.dat");
        QVERIFY(WriteAll(path, file));
        Model m;
        Formats f = Dotted();
        const LoadResult res = LoadMainData(path, m, f, Now);
        QVERIFY(res.opened);
        CompareLoads(expected, whole, res, m);
        QCOMPARE(f.DecimalSeparator(), wholeFormats.DecimalSeparator());
        // Loading leaves the file on the disk byte for byte as it was.
        QCOMPARE(ReadAll(path), file);
    }

    // The file is read whole in one read of the size it gives, and only
    // up to the data file's limit: a file that gives a larger size is
    // refused before anything is read (and stays as it is on the disk), and
    // one that grew since it gave its size is read to its end.
    void wholeReadIsBounded()
    {
        // file is not const because SizedSource reads it through a pointer.
        QByteArray file = WholeFile(300);
        Model expectedModel;
        Formats expectedFormats = Dotted();
        const LoadResult expected = ReadDataText(file, expectedModel, expectedFormats, Now);
        {
            SizedSource source(&file, file.size());
            Model m;
            Formats f = Dotted();
            CompareLoads(expected, expectedModel, ReadDataFrom(source, m, f, Now), m);
            // The first read asks for the whole reported size at once, and one more read is made,
            // the one that finds the end. There are exactly two.
            QCOMPARE(source.asked.value(0), file.size());  // then one more finds the end
            QCOMPARE(source.asked.size(), 2);
        }
        {
            // This source reports a third of the real size, and the load must still read to the
            // real end and match the full load.
            SizedSource grown(&file, file.size() / 3);
            Model m;
            Formats f = Dotted();
            CompareLoads(expected, expectedModel, ReadDataFrom(grown, m, f, Now), m);
        }
        {
            // A reported size one past DataFileLimit is refused before any read is asked for, and
            // nothing is loaded.
            SizedSource huge(&file, DataFileLimit + 1);
            Model m;
            Formats f = Dotted();
            const LoadResult res = ReadDataFrom(huge, m, f, Now);
            QVERIFY(!res.opened);
            QVERIFY2(res.openError.startsWith("The file is too large (512.0 MB"), qPrintable(res.openError));
            QVERIFY(huge.asked.isEmpty());
            QCOMPARE(m.Items.Count(), 0);
        }
        // On the disk: a sparse file of a size above the limit.
        QTemporaryDir dir;
        const QString path = dir.filePath("Kelpo.dat");
        QFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QCOMPARE(big.write(file), file.size());
        // Growing the file adds a sparse tail, so the file exceeds the limit without writing that
        // many bytes.
        QVERIFY(big.resize(DataFileLimit + 4096));
        big.close();
        Model m;
        Formats f = Dotted();
        const LoadResult res = LoadMainData(path, m, f, Now);
        QVERIFY(!res.opened);
        QVERIFY(!res.missing);
        QVERIFY2(res.openError.contains("too large"), qPrintable(res.openError));
        // The oversized file is not cut or replaced.
        QCOMPARE(QFileInfo(path).size(), DataFileLimit + 4096);
    }

    // A file that cannot be read to its end loads nothing, says why, and
    // leaves the formats as they were; what was read is not half a model.
    void readFailsPartway()
    {
        // A's Last1 uses ',', so a read that got through A would switch the separator. The check
        // for '.' at the end proves the formats were never touched.
        const QByteArray utf8 = FileOf(Block("A", "Last1: 46000,25") + Block("B") + Block("C"), 3);
        // Not UTF-8 from its first block on: decoded otherwise, had it been read.
        QByteArray windows1252 = utf8;
        windows1252.replace("comment of A", "comment of A \xE9");
        for (const QByteArray &file : {utf8, windows1252}) {
            // The failures come at the first byte, early, in the middle and one byte before the
            // end. Even one missing byte must fail the whole load, with no missing-file flag and
            // the device's own error text.
            for (const qint64 failAt : {qint64(0), qint64(10), qint64(file.size() / 2), qint64(file.size() - 1)}) {
                FailingSource source(file, failAt);
                Model m;
                Formats f = Dotted();
                const LoadResult res = ReadDataFrom(source, m, f, Now);
                QVERIFY(!res.opened);
                QVERIFY(!res.missing);
                QCOMPARE(res.openError, QStringLiteral("Input/output error"));
                QCOMPARE(m.Items.Count(), 0);
                QCOMPARE(m.NumGroups, 0);
                QCOMPARE(f.DecimalSeparator(), QLatin1Char('.'));
            }
        }
    }

    // Only regular files are read, and never more than the limit; nothing
    // waits on a pipe.
    void regularFilesOnly()
    {
        // The limit is inclusive: a five-byte file is read with a limit of 5 and is too large with
        // a limit of 4. A folder and /dev/zero, which never ends, count as not regular.
        QTemporaryDir dir;
        const QString file = dir.filePath("file");
        QVERIFY(WriteAll(file, "12345"));
        QCOMPARE(ReadRegularFile(file, 5).bytes, QByteArray("12345"));
        QCOMPARE(ReadRegularFile(file, NoSizeLimit).outcome, ReadOutcome::Read);
        QCOMPARE(ReadRegularFile(file, 4).outcome, ReadOutcome::TooLarge);
        QCOMPARE(ReadRegularFile(dir.filePath("none"), 5).outcome, ReadOutcome::Missing);
        QCOMPARE(ReadRegularFile(dir.path(), 5).outcome, ReadOutcome::NotRegular);
        QCOMPARE(ReadRegularFile("/dev/zero", NoSizeLimit).outcome, ReadOutcome::NotRegular);
        const QString pipe = dir.filePath("pipe");
        // A FIFO opened for reading waits for a writer, so ReadRegularFile returning here at all
        // is part of the check, and its error must mention the pipe.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const FileContent fromPipe = ReadRegularFile(pipe, NoSizeLimit);
        QCOMPARE(fromPipe.outcome, ReadOutcome::NotRegular);
        QVERIFY(fromPipe.error.contains("pipe"));

        // Copies and saves leave a pipe or folder in a file's place alone.
        QVERIFY(!CopyFileReplace(pipe, dir.filePath("copy")));
        QVERIFY(!CopyFileReplace(file, pipe));
        QVERIFY(!CopyFileReplace(file, dir.path()));
        QString why;
        QVERIFY(!WriteFileAtomic(pipe, "x", &why));
        QVERIFY(!why.isEmpty());
        QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
        QVERIFY(!QFileInfo::exists(dir.filePath("copy")));
    }

    void groupPart()
    {
        // The name is everything after the first '=', so "x=y" stays whole. "GroupNumber2= 7z" is
        // read leniently as 7, ignoring the blank before and the letter after.
        const QByteArray file = Lines({"NumGroups: 2", "GroupName1=News", "GroupNumber1=4", "GroupName2=x=y",
                                       "GroupNumber2= 7z", "Number of items: 1", Sep}) +
                                Lines(Block("A"));
        Model m;
        Formats f = Dotted();
        ReadDataText(file, m, f, Now);
        QCOMPARE(m.NumGroups, 2);
        QCOMPARE(m.GroupTable[1].GroupName, QStringLiteral("News"));
        QCOMPARE(m.GroupTable[1].GroupNumber, 4);
        QCOMPARE(m.GroupTable[2].GroupName, QStringLiteral("x=y"));
        QCOMPARE(m.GroupTable[2].GroupNumber, 7);
        QCOMPARE(Names(m), QStringList{"A"});
    }

    void tooManyGroups()
    {
        // One group more than the table takes. The extra group is dropped, the error names 151,
        // and the items are still read with their group text unchanged.
        QByteArrayList lines{"NumGroups: 151"};
        for (int i = 1; i <= 151; ++i) {
            lines << "GroupName" + QByteArray::number(i) + "=G" + QByteArray::number(i);
            lines << "GroupNumber" + QByteArray::number(i) + "=" + QByteArray::number(i);
        }
        lines << "Number of items: 1" << Sep;
        Model m;
        Formats f = Dotted();
        const LoadResult res = ReadDataText(Lines(lines + Block("Only")), m, f, Now);
        QCOMPARE(m.NumGroups, MaxGroups);
        QCOMPARE(m.GroupTable[150].GroupName, QStringLiteral("G150"));
        QCOMPARE(m.GroupTable[150].GroupNumber, 150);
        QVERIFY(res.groupError.contains(QLatin1String("151")));
        QCOMPARE(Names(m), QStringList{"Only"});
        QCOMPARE(m.Items.At(0)->Group, QStringLiteral(",1,"));
    }

    void unreadableEntry_data()
    {
        // A current-form date that does not parse drops its block and adds LoadError plus the
        // block's name, unlike the old form, which falls back to Now.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("bad Last1")
            << FileOf(Block("One") + Block("Two", "Last1: abc") + Block("Three"), 3)
            << QStringList{"One", "Three"} << QStringList{LoadError + "Two"};
        QTest::newRow("bad Ends1")
            << FileOf(Block("One") + Block("Two", "Last1: 46000.5", "Ends1: x") + Block("Three"), 3)
            << QStringList{"One", "Three"} << QStringList{LoadError + "Two"};
        // Block("Three", ...).mid(0, 8) ends after the frequency line, with no comment and no
        // separator, and the bad item at the end of the file is still reported by name.
        QTest::newRow("bad last item without separator")
            << FileOf(Block("One") + Block("Two") + Block("Three", "Last1: 4x6").mid(0, 8), 3)
            << QStringList{"One", "Two"} << QStringList{LoadError + "Three"};
        // An end date written with ',' while the formats use '.' is read, and its date still shows
        // as 19.03.2026.
        QTest::newRow("end date with the other separator is kept")
            << FileOf(Block("One") + Block("Two", "Last1: 46000.5", "Ends1: 46100,5"), 2)
            << QStringList{"One", "Two"} << QStringList{};
    }
    // Each kept item must have its own comment, so a dropped block's lines do not end up in the
    // items around it.
    void unreadableEntry()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, names);
        QFETCH(QStringList, errors);
        Model m;
        Formats f = Dotted();
        const LoadResult res = ReadDataText(file, m, f, Now);
        QCOMPARE(Names(m), names);
        QCOMPARE(res.itemErrors, errors);
        for (int i = 0; i < m.Items.Count(); ++i) {
            QCOMPARE(m.Items.At(i)->Comments, "comment of " + names[i]);
            QCOMPARE(DateText(m.Items.At(i)->Ends, f), QStringLiteral("19.03.2026"));
        }
    }

    // None of these bytes is valid UTF-8, so the whole file, the group name included, is read as
    // Windows-1252.
    void windows1252File()
    {
        const QByteArray file = Lines({"NumGroups: 1", "GroupName1=M\xFCnchen", "GroupNumber1=1",
                                       "Number of items: 1", Sep, "Item: 1", "Name: Caf\xE9 \x80", "Group: ,1,",
                                       "Site: s", "Keys: \x93k\x94", "Last1: 46000.5", "Ends1: 46100",
                                       "Freq: 0,0", "\xC4rger", Sep});
        Model m;
        Formats f = Dotted();
        ReadDataText(file, m, f, Now);
        QCOMPARE(m.GroupTable[1].GroupName, QString::fromUtf16(u"M\u00FCnchen"));
        const Rec &r = *m.Items.At(0);
        QCOMPARE(r.Name, QString::fromUtf16(u"Caf\u00E9 \u20AC"));
        QCOMPARE(r.Keys, QString::fromUtf16(u"\u201Ck\u201D"));
        QCOMPARE(r.Comments, QString::fromUtf16(u"\u00C4rger"));
    }

    // BuildDataText's output is pinned down byte for byte: a UTF-8 group name, items numbered from
    // 1 in model order, CRLF after every line, and day numbers with '.'.
    void exactLayout()
    {
        Model m;
        m.GroupTable[1] = {QString::fromUtf16(u"Z\u00FCrich"), 4};
        m.NumGroups = 1;
        Rec *a = AddItem(m, "A", Day("09.12.2025 12:00", Dotted()), Day("19.03.2026", Dotted()));
        a->Group = ",4,";
        a->Site = "http://a.example/";
        a->Keys = "{tab}";
        a->Freq = 2;
        a->Count = 5;
        a->Comments = "x\r\ny";
        // Midnight is written as a bare whole number (46366), with nothing after a separator.
        AddItem(m, "B", Day("10.12.2026 00:00", Dotted()), Day("10.12.2026", Dotted()));
        // The line break in "C\nD" becomes a blank in the one-line name. 10:01 is 601/1440 of a
        // day, about 0.41736, written with three decimals as 46000.417. The end date drops its
        // 18:00 and is written as 46100.
        Rec *c = AddItem(m, "C\nD", Day("09.12.2025 10:01", Dotted()), Day("19.03.2026 18:00", Dotted()));
        c->Comments = "ends with a break\r\n";
        QByteArray out;
        QVERIFY(BuildDataText(m, Dotted(), &out));
        // Empty comments still take one empty line. Comments ending in CRLF give their text line
        // and then an empty line before the separator.
        const QByteArray expected = Lines({
            "NumGroups: 1", "GroupName1=Z\xC3\xBCrich", "GroupNumber1=4", "Number of items: 3", Sep,
            "Item: 1", "Name: A", "Group: ,4,", "Site: http://a.example/", "Keys: {tab}", "Last1: 46000.5",
            "Ends1: 46100", "Freq: 2,5", "x", "y", Sep,
            "Item: 2", "Name: B", "Group: ", "Site: ", "Keys: ", "Last1: 46366", "Ends1: 46366", "Freq: 0,0", "",
            Sep,
            "Item: 3", "Name: C D", "Group: ", "Site: ", "Keys: ", "Last1: 46000.417", "Ends1: 46100",
            "Freq: 0,0", "ends with a break", "", Sep});
        QCOMPARE(out, expected);
    }

    // Texts long enough to be copied many characters at a time, with a line
    // break or a character beyond ASCII at every place: one-line fields get
    // blanks for their breaks, comments keep them, and all is UTF-8.
    void longFieldsEveryPlace()
    {
        // Each special is inserted at every position from 0 to 40 of the 40-character text, 40
        // meaning at its end, so it falls before, inside and after runs of 8, 16 and 32.
        const QStringList specials = {QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n"),
                                      QString::fromUtf16(u"\u00E9"), QString::fromUtf16(u"\u20AC"),
                                      QString::fromUtf16(u"\U0001F600"), QString(QChar(0x7F)),
                                      // Halves of a pair alone, written as QString::toUtf8 writes them.
                                      QString(QChar(0xD83D)), QString(QChar(0xDE00)),
                                      // Three bytes for every character: the most room a text takes.
                                      QString(3000, QChar(0x20AC))};
        for (const QString &special : specials) {
            for (int at : {0, 1, 7, 8, 15, 16, 17, 31, 32, 39, 40}) {
                QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
                text.insert(at, special);
                Model m;
                Rec *r = AddItem(m, text, 46000.5, 46100);
                r->Site = text;
                r->Comments = text;
                QByteArray out;
                QVERIFY(BuildDataText(m, Dotted(), &out));
                QString line = text;
                // CRLF is replaced first so it becomes one blank, not two. Then lone CRs and LFs
                // each become a blank.
                line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
                line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
                // The expected name and address hold the whole text, over 3000 characters with the
                // last special, so saving cuts nothing; the 255-character cut happens only when
                // reading. The comments are written unchanged in UTF-8.
                const QByteArray expected = "Name: " + line.toUtf8() + "\r\nGroup: \r\nSite: " + line.toUtf8() +
                                            "\r\nKeys: \r\nLast1: 46000.5\r\nEnds1: 46100\r\nFreq: 0,0\r\n" +
                                            text.toUtf8() + "\r\n" + Sep + "\r\n";
                // On failure the message gives the special in hex and where it was inserted.
                QVERIFY2(out.endsWith(expected), qPrintable(QStringLiteral("%1 at %2").arg(special.toUtf8().toHex(), QString::number(at))));
            }
        }
    }

    void completionPrecision_data()
    {
        // The last date is saved with three decimals, and the minute shown after loading is cut
        // down, not rounded. 10:01 becomes .417, which is 600.48 minutes and so 10:00. 23:59
        // becomes .999, which is 1438.56 minutes and so 23:58. Midnight and noon come back
        // exactly.
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("back");
        QTest::newRow("10:01") << "10:01" << "10:00";
        QTest::newRow("23:59") << "23:59" << "23:58";
        QTest::newRow("midnight") << "00:00" << "00:00";
        QTest::newRow("noon") << "12:00" << "12:00";
    }
    void completionPrecision()
    {
        QFETCH(QString, time);
        QFETCH(QString, back);
        Model m;
        Formats f = Dotted();
        AddItem(m, "A", Day("10.12.2026 " + time, f), Day("19.03.2027", f));
        QByteArray out;
        QVERIFY(BuildDataText(m, f, &out));
        Model loaded;
        ReadDataText(out, loaded, f, Now);
        QCOMPARE(DateTimeText(loaded.Items.At(0)->Last, f), "10.12.2026 " + back);
    }

    void roundTrip_data()
    {
        // Three format sets: a comma decimal separator, a two-digit year with AM/PM, and ISO
        // dates.
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QChar>("decimal");
        QTest::newRow("dd.MM.yyyy comma") << "dd.MM.yyyy" << "HH:mm" << QChar(',');
        QTest::newRow("M/d/yy AM/PM") << "M/d/yy" << "h:mm AP" << QChar('.');
        QTest::newRow("ISO") << "yyyy-MM-dd" << "HH:mm" << QChar('.');
    }
    void roundTrip()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QChar, decimal);
        const Formats f = Formats::Make(date, time, decimal, 2026);
        // All the times are 0, 6, 12 or 18 hours, whose fractions .25, .5 and .75 survive three
        // decimals, unlike 10:01 in completionPrecision.
        auto when = [&](int y, int mo, int d, int h, int mi) { return ToDayNumber(QDate(y, mo, d), QTime(h, mi)); };
        auto day = [&](int y, int mo, int d) { return ToDayNumber(QDate(y, mo, d)); };

        Model m;
        m.GroupTable[1] = {QStringLiteral("News"), 4};
        m.GroupTable[2] = {QString::fromUtf16(u"Z\u00FCrich \u2615"), 1};
        m.NumGroups = 2;
        Rec *r = AddItem(m, "Daily Draw", when(2025, 12, 9, 12, 0), day(2026, 3, 19));
        r->Group = ",4,1,";
        r->Site = "http://a.example/enter?x=1&y=2";
        r->Keys = "{email}{tab}{first name}{enter}";
        r->Freq = 2;
        r->Count = 5;
        r->Comments = "line 1\r\nline 2";
        // The other items cover a name with letters beyond the BMP, the trash marker, a group text
        // of a lone comma, comments ending in a break and comments with a blank middle line.
        r = AddItem(m, QString::fromUtf16(u"\u00DCn\u00EFc\u00F6d\u00E9 \u2615 \U0001F600"),
                    when(2026, 12, 10, 0, 0), day(2026, 12, 10));
        r->Freq = 12;
        r = AddItem(m, "Trashed", when(2026, 1, 31, 6, 0), day(2027, 1, 1));
        r->Group = TrashMarker;
        r->Comments = "ends with a break\r\n";
        r = AddItem(m, "Comma only", when(2026, 7, 4, 18, 0), day(2026, 7, 5));
        r->Group = ",";
        r->Freq = 4;
        r->Count = 1;
        r->Comments = "a\r\n\r\nb";

        QByteArray out;
        QVERIFY(BuildDataText(m, f, &out));
        Model loaded;
        // ReadDataText takes the formats by non-const reference and may switch them, so it gets a
        // copy of the const f.
        Formats g = f;
        const LoadResult res = ReadDataText(out, loaded, g, Now);
        QVERIFY(res.itemErrors.isEmpty());
        QCOMPARE(loaded.NumGroups, 2);
        for (int i = 1; i <= 2; ++i) {
            QCOMPARE(loaded.GroupTable[i].GroupName, m.GroupTable[i].GroupName);
            QCOMPARE(loaded.GroupTable[i].GroupNumber, m.GroupTable[i].GroupNumber);
        }
        QCOMPARE(loaded.Items.Count(), m.Items.Count());
        for (int i = 0; i < m.Items.Count(); ++i) {
            const Rec &a = *m.Items.At(i);
            const Rec &b = *loaded.Items.At(i);
            QCOMPARE(QStringList({b.Name, b.Group, b.Site, b.Keys, b.Comments}),
                     QStringList({a.Name, a.Group, a.Site, a.Keys, a.Comments}));
            QCOMPARE(b.Last, a.Last);
            QCOMPARE(b.Ends, a.Ends);
            QCOMPARE(b.Freq, a.Freq);
            QCOMPARE(b.Count, a.Count);
        }
    }

    // Dates far from today keep their century through saving and loading,
    // also where the locale writes years with two digits.
    void farDatesKeepTheirCentury_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
    }
    void farDatesKeepTheirCentury()
    {
        QFETCH(QLocale, locale);
        // The locale's own short formats are used. The check below makes sure they really write
        // two-digit years, or the test would prove nothing.
        Formats f = Formats::FromLocale(locale, 2026);
        QVERIFY2(!f.ShortDatePattern().contains(QLatin1String("yyyy")), qPrintable(f.ShortDatePattern()));
        // Dates before 1900, in the last century, in the next one and on the last day of year
        // 9999.
        const QList<QDate> days{QDate(1899, 6, 15), QDate(1950, 1, 2), QDate(2108, 7, 30), QDate(9999, 12, 31)};
        Model m;
        for (const QDate &d : days)
            AddItem(m, QString::number(d.year()), ToDayNumber(d, QTime(12, 0)), ToDayNumber(d));
        QByteArray first;
        QVERIFY(BuildDataText(m, f, &first));
        Model loaded;
        const LoadResult res = ReadDataText(first, loaded, f, Now);
        QVERIFY(res.whole);
        QCOMPARE(loaded.Items.Count(), int(days.size()));
        for (int i = 0; i < loaded.Items.Count(); ++i) {
            QCOMPARE(FromDayNumber(loaded.Items.At(i)->Last), QDateTime(days[i], QTime(12, 0)));
            QCOMPARE(DateOfDayNumber(loaded.Items.At(i)->Ends), days[i]);
        }
        QByteArray second;
        QVERIFY(BuildDataText(loaded, f, &second));
        // Saving what was loaded gives the same bytes as the first save.
        QCOMPARE(second, first);
    }

    void buildFailure_data()
    {
        // NaN in either date, and a last date past the year 9999, must make the build fail.
        QTest::addColumn<double>("last");
        QTest::addColumn<double>("ends");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("Last not a number") << nan << 46100.0;
        QTest::newRow("Last past the year 9999") << 2958466.5 << 46100.0;
        QTest::newRow("Ends not a number") << 46000.5 << nan;
    }
    void buildFailure()
    {
        QFETCH(double, last);
        QFETCH(double, ends);
        Model m;
        AddItem(m, "Fine", 46000.5, 46100);
        AddItem(m, "Broken", last, ends);
        // out starts as "stale" to show that a failed build empties it rather than leaving old
        // bytes, and bad names the first item that could not be written.
        QByteArray out = "stale";
        QString bad;
        QVERIFY(!BuildDataText(m, Dotted(), &out, &bad));
        QCOMPARE(bad, QStringLiteral("Broken"));
        QVERIFY(out.isEmpty());
    }

    void writeFailureKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Kelpo.dat");
        const QString copy = dir.filePath("Kelpo.bak");
        QVERIFY(WriteAll(path, "old data"));
        QVERIFY(WriteAll(copy, "old backup"));

        // While disk has a reason, writes fail with it as their error; once the reason is cleared
        // they succeed again.
        FailingDisk disk("No space left on device");
        QString error;
        QVERIFY(!WriteFileAtomic(path, "new data", &error));
        QCOMPARE(error, QStringLiteral("No space left on device"));
        QVERIFY(!CopyFileReplace(path, copy));
        QCOMPARE(ReadAll(path), QByteArray("old data"));
        QCOMPARE(ReadAll(copy), QByteArray("old backup"));
        // Hidden files are counted too, so a temporary file left by the failed save would make
        // this more than the two files.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

        disk.reason.clear();
        QVERIFY(WriteFileAtomic(path, "new data", &error));
        QVERIFY(CopyFileReplace(path, copy));
        QCOMPARE(ReadAll(copy), QByteArray("new data"));

        // Real failures: a missing source or folder leaves the target alone.
        QVERIFY(!CopyFileReplace(dir.filePath("missing"), copy));
        QCOMPARE(ReadAll(copy), QByteArray("new data"));
        QVERIFY(!WriteFileAtomic(dir.filePath("no/such/folder"), "x", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // A file set aside (damaged, or about to be replaced by a merge) is
    // copied whole under a name no other file has, also where a dangling
    // link holds the next name; a copy that cannot be made leaves nothing.
    void copyAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Kelpo.dat");
        const QByteArray bytes = "NumGroups: 0\r\n\xFF damaged";
        QVERIFY(WriteAll(path, bytes));
        const QDateTime now(QDate(2026, 12, 10), QTime(12, 34, 56));
        // The copy's name is the path, a dot, the tag and the time as yyMMdd-HHmmss: 10 December
        // 2026 12:34:56 gives 261210-123456. Taken names get -2, -3 and so on.
        const QString base = path + ".damaged-261210-123456";

        QCOMPARE(CopyAside(path, "damaged", now), base);
        QCOMPARE(CopyAside(path, "damaged", now), base + "-2");
        // QFileInfo::exists is false for a dangling link, so the name "-3" looks free. It must
        // still be skipped, and the copy must not be written through the link to its target.
        QVERIFY(QFile::link(dir.filePath("nowhere"), base + "-3"));
        QCOMPARE(CopyAside(path, "damaged", now), base + "-4");
        for (const QString &copy : {base, base + "-2", base + "-4"})
            QCOMPARE(ReadAll(copy), bytes);
        QVERIFY(QFileInfo(base + "-3").isSymLink() && !QFileInfo::exists(dir.filePath("nowhere")));
        QCOMPARE(CopyAside(path, "outside", now), path + ".outside-261210-123456");

        // The listing includes links, system entries and hidden files, so a leftover temporary
        // file or a partial copy after the failures below would change it.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
        {
            FailingDisk disk("No space left on device");
            QCOMPARE(CopyAside(path, "damaged", now), QString());
        }
        QCOMPARE(CopyAside(dir.filePath("missing"), "damaged", now), QString());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), before);
        QCOMPARE(ReadAll(path), bytes);
    }

    // The data file is saved a piece at a time: it holds exactly what
    // BuildDataText builds, across many pieces and past an item larger than
    // a piece. A bad item or a refused write leaves the old file as it was,
    // and no temporary file behind.
    void savedInPieces()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Kelpo.dat");
        Model m;
        m.NumGroups = 1;
        m.GroupTable[1] = {QStringLiteral("Caf\u00E9"), 1};
        // 6000 items with varying last dates. Item 2500's comment is 700 × 1024 euro signs, 716800
        // characters at three bytes each, so that one item is larger than a piece.
        for (int i = 0; i < 6000; ++i) {
            Rec *r = AddItem(m, QStringLiteral("Item %1 \u20AC").arg(i), 46000.5 + i % 7, 46100);
            r->Site = QStringLiteral("https://example.com/%1").arg(i);
            if (i == 2500)
                r->Comments = QString(700 * 1024, QChar(0x20AC));  // 2.1 MB of UTF-8
        }
        QByteArray whole;
        QVERIFY(BuildDataText(m, Dotted(), &whole));
        QVERIFY(whole.size() > 3 * 1024 * 1024);
        QString bad, error;
        // The saved file must equal what BuildDataText builds for the same model.
        QCOMPARE(SaveMainData(path, m, Dotted(), &bad, &error), SaveOutcome::Saved);
        QVERIFY(ReadAll(path) == whole);

        QVERIFY(WriteAll(path, "old data"));
        // A NaN last date makes SaveMainData report the bad item before the old file is touched,
        // with no second file left in the folder.
        AddItem(m, "Broken", std::nan(""), 46100);
        QCOMPARE(SaveMainData(path, m, Dotted(), &bad, &error), SaveOutcome::BadItem);
        QCOMPARE(bad, QStringLiteral("Broken"));
        QCOMPARE(ReadAll(path), QByteArray("old data"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

        // The broken item is taken off, so the next failure can only come from the disk.
        m.Items.RemoveAt(m.Items.Count() - 1);
        FailingDisk disk("No space left on device");
        QCOMPARE(SaveMainData(path, m, Dotted(), &bad, &error), SaveOutcome::WriteFailed);
        QCOMPARE(error, QStringLiteral("No space left on device"));
        QCOMPARE(ReadAll(path), QByteArray("old data"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void loadMainData()
    {
        QTemporaryDir dir;
        Model m;
        Formats f = Dotted();
        // A missing file is not opened and gives an error text. The same m then takes the next
        // load.
        LoadResult res = LoadMainData(dir.filePath("Kelpo.dat"), m, f, Now);
        QVERIFY(!res.opened);
        QVERIFY(!res.openError.isEmpty());

        QVERIFY(WriteAll(dir.filePath("Kelpo.dat"), FileOf(Block("One") + Block("Two"), 2)));
        res = LoadMainData(dir.filePath("Kelpo.dat"), m, f, Now);
        QVERIFY(res.opened);
        QCOMPARE(Names(m), QStringList({"One", "Two"}));
    }
};

// The test runs with a core application and no GUI. The moc file is included because the Q_OBJECT
// class is declared in this file.
QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
