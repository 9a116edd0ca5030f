/*
 * Tests the three-way merge of data sets and of variable files, the recognition of sync conflict
 * copies by file name, and the comparison of a data set with a model. Data and Compact turn a
 * compact text form into a DataSet and back, so each case can be written as a short string list
 * and compared as one. ReportText flattens a MergeReport into one string for the same reason. Each
 * data-driven slot ending in _data fills a table of rows; the slot of the same name without the
 * suffix fetches each row, runs the function under test and compares.
 */
#include <QTest>

#include "Merge.h"

using namespace kelpo;

namespace {

// A data set written compactly: the first line lists the groups
// ("News=1,Work=3"), every further line an item: its name, then the fields
// that are not empty or zero as "key=value" in the order site, keys, comm,
// g (the membership text), last, ends, freq, count, and "done" when Done.
DataSet Data(const QStringList &lines)
{
    DataSet d;
    // value(0) gives an empty string when the list is empty, and SkipEmptyParts turns an empty
    // header "" into no groups at all, which is how the rows write a set without groups.
    const QStringList groups = lines.value(0).split(',', Qt::SkipEmptyParts);
    for (const QString &g : groups) {
        // Splitting at the last '=' keeps any '=' inside a name: "Work=3" gives the name "Work"
        // and the number 3.
        const qsizetype eq = g.lastIndexOf('=');
        // The table slot is the running count, not the group's number: "News=1,Work=3" fills slots
        // 1 and 2 with the numbers 1 and 3, so numbers may have gaps while slots do not.
        d.GroupTable[size_t(++d.NumGroups)] = GroupData{g.left(eq), g.mid(eq + 1).toInt()};
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Empty parts are kept, so parts[0] is always the name: "A;g=,1," splits into "A" and
        // "g=,1,".
        const QStringList parts = lines[i].split(';');
        Rec r;
        r.Name = parts[0];
        for (qsizetype k = 1; k < parts.size(); ++k) {
            // The key is the text before the first '=' and the value is everything after it, so a
            // value such as ",1,2," or one holding '=' stays whole. The bare "done" part has no
            // value.
            const QString key = parts[k].section('=', 0, 0);
            const QString value = parts[k].section('=', 1);
            // Unknown keys end the run through qFatal, so a mistyped field in a row fails loudly
            // instead of being ignored.
            if (key == "site")
                r.Site = value;
            else if (key == "keys")
                r.Keys = value;
            else if (key == "comm")
                r.Comments = value;
            else if (key == "g")
                r.Group = value;
            else if (key == "last")
                r.Last = value.toDouble();
            else if (key == "ends")
                r.Ends = value.toDouble();
            else if (key == "freq")
                r.Freq = value.toInt();
            else if (key == "count")
                r.Count = value.toInt();
            else if (key == "done")
                r.Done = true;
            else
                qFatal("unknown field %s", qPrintable(key));
        }
        // Items keep the order of the lines, and the merge tests compare that order.
        d.Items.push_back(r);
    }
    return d;
}

// A data set in that compact form, for comparing.
QStringList Compact(const DataSet &d)
{
    // Groups are written in slot order from 1 to NumGroups, so an expected header such as
    // "Work=2,Daily=1" checks the table order as well as its contents.
    QStringList groups;
    for (int k = 1; k <= d.NumGroups; ++k)
        groups << d.GroupTable[size_t(k)].GroupName + '=' + QString::number(d.GroupTable[size_t(k)].GroupNumber);
    QStringList lines{groups.join(',')};
    for (const Rec &r : d.Items) {
        QString s = r.Name;
        // Empty texts and zero numbers are left out, as in Data, so an item with only default
        // fields round-trips as its bare name, e.g. "B".
        const auto text = [&](const char *key, const QString &value) {
            if (!value.isEmpty())
                s += ';' + QString::fromLatin1(key) + '=' + value;
        };
        const auto number = [&](const char *key, double value) {
            // QString::number on a double uses the shortest general form, so last=5.0 prints as
            // "5". Freq and Count are widened to double here.
            if (value != 0)
                s += ';' + QString::fromLatin1(key) + '=' + QString::number(value);
        };
        // The fixed order of these calls is the order every expected line must use, e.g.
        // "A;site=s;keys=k;last=5;count=2".
        text("site", r.Site);
        text("keys", r.Keys);
        text("comm", r.Comments);
        text("g", r.Group);
        number("last", r.Last);
        number("ends", r.Ends);
        number("freq", r.Freq);
        number("count", r.Count);
        if (r.Done)
            s += ";done";
        lines << s;
    }
    return lines;
}

QString ReportText(const MergeReport &r)
{
    // The " dropped" suffix appears only when outsideDropped is set, e.g. "added 1 deleted 0
    // changed 0 dropped".
    return QString("added %1 deleted %2 changed %3%4")
        .arg(r.added)
        .arg(r.deleted)
        .arg(r.changed)
        .arg(r.outsideDropped ? " dropped" : "");
}

}  // namespace

// Qt Test runs each private slot as a test function, and a slot ending in _data supplies the rows
// of the slot with the same name.
class TestMerge : public QObject {
    Q_OBJECT

private slots:
    void mergeData_data()
    {
        // base is the common ancestor, ours and outside the two sides, keepMissing chooses
        // Missing::Kept over Missing::Deleted, and report is the expected ReportText.
        QTest::addColumn<QStringList>("base");
        QTest::addColumn<QStringList>("ours");
        QTest::addColumn<QStringList>("outside");
        QTest::addColumn<bool>("keepMissing");  // Missing::Kept
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("report");

        // A is in group 1 and B in none; this set serves as the ancestor of most rows below.
        const QStringList ab{"News=1", "A;g=,1,", "B"};
        // Three identical inputs must give the same set back with all counts at zero.
        QTest::newRow("nothing changed") << ab << ab << ab << false << ab << "added 0 deleted 0 changed 0";

        // Adding and deleting.
        QTest::newRow("added outside, after Kelpo's")
            << ab << QStringList{"News=1", "C", "A;g=,1,", "B"} << QStringList{"News=1", "A;g=,1,", "D;g=,1,", "B"}
            << false << QStringList{"News=1", "C", "A;g=,1,", "B", "D;g=,1,"} << "added 1 deleted 0 changed 0";
        // An item missing only outside is removed and counted as deleted.
        QTest::newRow("deleted outside") << ab << ab << QStringList{"News=1", "A;g=,1,"} << false
                                         << QStringList{"News=1", "A;g=,1,"} << "added 0 deleted 1 changed 0";
        // An item we deleted stays deleted and is not counted, but the outside copy that still had
        // it is reported as dropped.
        QTest::newRow("deleted by Kelpo") << ab << QStringList{"News=1", "A;g=,1,"} << ab << false
                                          << QStringList{"News=1", "A;g=,1,"} << "added 0 deleted 0 changed 0 dropped";
        QTest::newRow("deleted on both") << ab << QStringList{"News=1", "B"} << QStringList{"News=1", "B"} << false
                                         << QStringList{"News=1", "B"} << "added 0 deleted 0 changed 0";
        // A change on our side outweighs a deletion outside, so B stays with our site.
        QTest::newRow("deleted outside, changed by Kelpo")
            << ab << QStringList{"News=1", "A;g=,1,", "B;site=b"} << QStringList{"News=1", "A;g=,1,"} << false
            << QStringList{"News=1", "A;g=,1,", "B;site=b"} << "added 0 deleted 0 changed 0";
        // A change outside outweighs our deletion: A comes back at the end of the list and counts
        // as added.
        QTest::newRow("deleted by Kelpo, changed outside")
            << ab << QStringList{"News=1", "B"} << QStringList{"News=1", "A;site=a;g=,1,", "B"} << false
            << QStringList{"News=1", "B", "A;site=a;g=,1,"} << "added 1 deleted 0 changed 0";
        // With Missing::Kept the deletion outside is ignored and nothing is counted.
        QTest::newRow("kept: deleted outside")
            << ab << ab << QStringList{"News=1", "A;g=,1,"} << true << ab << "added 0 deleted 0 changed 0";
        // With Missing::Kept our deletion is undone too: B is taken back from outside, appended
        // and counted as added.
        QTest::newRow("kept: deleted by Kelpo")
            << ab << QStringList{"News=1", "A;g=,1,"} << ab << true << QStringList{"News=1", "A;g=,1,", "B"}
            << "added 1 deleted 0 changed 0";

        // Editing.
        const QStringList one{"", "A;site=s;keys=k;last=5;count=2"};
        // A field changed only outside is taken and counted as one changed item.
        QTest::newRow("edited outside") << one << one << QStringList{"", "A;site=t;keys=k;last=5;count=2"} << false
                                        << QStringList{"", "A;site=t;keys=k;last=5;count=2"}
                                        << "added 0 deleted 0 changed 1";
        // A field changed only by us is kept and not counted.
        QTest::newRow("edited by Kelpo") << one << QStringList{"", "A;site=t;keys=k;last=5;count=2"} << one << false
                                         << QStringList{"", "A;site=t;keys=k;last=5;count=2"}
                                         << "added 0 deleted 0 changed 0";
        // Different fields changed on each side are merged field by field: site comes from us,
        // keys, comm, ends and freq from outside, and the name takes outside's spelling "a".
        QTest::newRow("both, other fields")
            << one << QStringList{"", "A;site=t;keys=k;last=5;count=2"}
            << QStringList{"", "a;site=s;keys=j;comm=c;last=5;ends=9;freq=3;count=2"} << false
            << QStringList{"", "a;site=t;keys=j;comm=c;last=5;ends=9;freq=3;count=2"} << "added 0 deleted 0 changed 1";
        // When both sides change the same text field, the outside value wins.
        QTest::newRow("both, same text: outside wins")
            << one << QStringList{"", "A;site=t;keys=k;last=5;count=2"}
            << QStringList{"", "A;site=u;keys=k;last=5;count=2"} << false
            << QStringList{"", "A;site=u;keys=k;last=5;count=2"} << "added 0 deleted 0 changed 1";
        // Last and count follow the later date and the higher count, not the side: outside's 7 and
        // 4 beat our 6 and 3, and the result carries no Done.
        QTest::newRow("both, later outside last and higher outside count")
            << one << QStringList{"", "A;site=s;keys=k;last=6;count=3;done"}
            << QStringList{"", "A;site=s;keys=k;last=7;count=4"} << false
            << QStringList{"", "A;site=s;keys=k;last=7;count=4"} << "added 0 deleted 0 changed 1";
        // Our later last of 7 beats outside's 6 and Done stays set; losing outside's value marks
        // the report as dropped.
        QTest::newRow("both, later Kelpo last")
            << one << QStringList{"", "A;site=s;keys=k;last=7;count=2;done"}
            << QStringList{"", "A;site=s;keys=k;last=6;count=2"} << false
            << QStringList{"", "A;site=s;keys=k;last=7;count=2;done"} << "added 0 deleted 0 changed 0 dropped";
        // Count 9 beats 3 even though outside changed it, so this is reported as dropped too.
        QTest::newRow("both, higher Kelpo count")
            << one << QStringList{"", "A;site=s;keys=k;last=5;count=9"}
            << QStringList{"", "A;site=s;keys=k;last=5;count=3"} << false
            << QStringList{"", "A;site=s;keys=k;last=5;count=9"} << "added 0 deleted 0 changed 0 dropped";
        // An item both sides added is merged without an ancestor: site from outside, last as the
        // larger 9, count as the larger 4, and memberships united into ",1,2,".
        QTest::newRow("not in base: outside text, later last, higher count, groups joined")
            << QStringList{"News=1,Work=2"} << QStringList{"News=1,Work=2", "C;site=x;g=,1,;last=9;count=1"}
            << QStringList{"News=1,Work=2", "C;site=y;g=,2,;last=8;count=4"} << false
            << QStringList{"News=1,Work=2", "C;site=y;g=,1,2,;last=9;count=4"} << "added 0 deleted 0 changed 1 dropped";
        // A field changed on one side only is taken as is, even when the date goes back from 5 to
        // 4; later-wins applies only when both changed it.
        QTest::newRow("last changed outside only, earlier: taken")
            << one << one << QStringList{"", "A;site=s;keys=k;last=4;count=2"} << false
            << QStringList{"", "A;site=s;keys=k;last=4;count=2"} << "added 0 deleted 0 changed 1";

        // Groups.
        const QStringList two{"News=1,Work=2", "A;g=,1,2,"};
        // Memberships are compared as sets of numbers: we added 3 and outside removed 1, so {1,2}
        // becomes {2,3}.
        QTest::newRow("memberships as sets")
            << two << QStringList{"News=1,Work=2,Fun=3", "A;g=,1,2,3,"} << QStringList{"News=1,Work=2", "A;g=,2,"}
            << false << QStringList{"News=1,Work=2,Fun=3", "A;g=,2,3,"} << "added 0 deleted 0 changed 1";
        // When the merged set equals our own, our membership text is kept unchanged, empty entry
        // and unknown 9 included, while outside's site still comes in.
        QTest::newRow("Kelpo's text kept byte for byte")
            << two << QStringList{"News=1,Work=2", "A;g=,2,,1,9,"} << QStringList{"News=1,Work=2", "A;site=x;g=,1,2,"}
            << false << QStringList{"News=1,Work=2", "A;site=x;g=,2,,1,9,"} << "added 0 deleted 0 changed 1";
        // Number 9 has no group in the table but is still carried over, while outside's removal of
        // 1 is applied.
        QTest::newRow("unknown number kept")
            << two << QStringList{"News=1,Work=2", "A;g=,1,2,9,"} << QStringList{"News=1,Work=2", "A;g=,2,"} << false
            << QStringList{"News=1,Work=2", "A;g=,2,9,"} << "added 0 deleted 0 changed 1";
        // Our rename to Daily is kept. B is added with the empty membership "," and outside's old
        // name is reported as dropped.
        QTest::newRow("group renamed by Kelpo")
            << QStringList{"News=1", "A;g=,1,"} << QStringList{"Daily=1", "A;g=,1,"}
            << QStringList{"News=1", "A;g=,1,", "B;g=,"} << false << QStringList{"Daily=1", "A;g=,1,", "B;g=,"}
            << "added 1 deleted 0 changed 0 dropped";
        // A rename outside is taken along with outside's table order, giving "Work=2,Daily=1".
        QTest::newRow("group renamed outside")
            << QStringList{"News=1,Work=2", "A;g=,1,"} << QStringList{"News=1,Work=2", "A;g=,1,"}
            << QStringList{"Work=2,Daily=1", "A;g=,1,"} << false << QStringList{"Work=2,Daily=1", "A;g=,1,"}
            << "added 0 deleted 0 changed 1";
        // A name a damaged file holds twice: the second group under it goes
        // with the second on the other side (merging a file with itself once
        // gave both the first one's spelling).
        const QStringList twice{"News=1,NEWS=2", "A;g=,2,"};
        // A base header of "" means no groups in the ancestor, so both sides added both spellings.
        QTest::newRow("group name twice, added alike on both")
            << QStringList{""} << twice << twice << false << twice << "added 0 deleted 0 changed 0";
        // The second slot is paired with the second, so only NEWS takes outside's spelling NeWs.
        QTest::newRow("group name twice, second renamed outside")
            << twice << twice << QStringList{"News=1,NeWs=2", "A;g=,2,"} << false
            << QStringList{"News=1,NeWs=2", "A;g=,2,"} << "added 0 deleted 0 changed 0";
        // Groups are matched by name, so outside's Work=5 maps to our number 2 and new item B's
        // ",5," becomes ",2,".
        QTest::newRow("group numbered otherwise outside")
            << QStringList{"Work=2", "A;g=,2,"} << QStringList{"News=1,Work=2", "A;g=,2,"}
            << QStringList{"Work=5", "A;g=,5,", "B;g=,5,"} << false
            << QStringList{"News=1,Work=2", "A;g=,2,", "B;g=,2,"} << "added 1 deleted 0 changed 0";
        // New outside groups get the smallest numbers not taken on our side: Fun=7 becomes 2, then
        // Art=2 becomes 4 because 2 and 3 are now used, and B's ",7,2," turns into ",2,4,".
        QTest::newRow("new outside group: smallest free number")
            << QStringList{"News=1,Work=3"} << QStringList{"News=1,Work=3", "A;g=,5,"}
            << QStringList{"News=1,Work=3,Fun=7,Art=2", "B;g=,7,2,"} << false
            << QStringList{"News=1,Work=3,Fun=2,Art=4", "A;g=,5,", "B;g=,2,4,"} << "added 1 deleted 0 changed 0";
        // A group deleted outside leaves the table and A's membership, counted as a changed item.
        QTest::newRow("group deleted outside")
            << QStringList{"News=1", "A;g=,1,"} << QStringList{"News=1", "A;g=,1,"} << QStringList{"", "A;g=,"} << false
            << QStringList{"", "A;g=,"} << "added 0 deleted 0 changed 1";
        // Our new item C still uses group 1, so the group stays while A loses its membership as
        // outside wanted.
        QTest::newRow("group deleted outside, new item of Kelpo's in it")
            << QStringList{"News=1", "A;g=,1,"} << QStringList{"News=1", "A;g=,1,", "C;g=,1,"}
            << QStringList{"", "A;g=,"} << false << QStringList{"News=1", "A;g=,", "C;g=,1,"}
            << "added 0 deleted 0 changed 1";
        // Our deletion of the group gives way to outside's new item D in it, so the group and D
        // both come back.
        QTest::newRow("group deleted by Kelpo, new item outside in it")
            << QStringList{"News=1", "A"} << QStringList{"", "A"} << QStringList{"News=1", "A", "D;g=,1,"} << false
            << QStringList{"News=1", "A", "D;g=,1,"} << "added 1 deleted 0 changed 0";
        // With Missing::Kept a group deleted outside stays too.
        QTest::newRow("kept: group deleted outside")
            << QStringList{"News=1", "A"} << QStringList{"News=1", "A"} << QStringList{"", "A"} << true
            << QStringList{"News=1", "A"} << "added 0 deleted 0 changed 0";

        // The Trash.
        QTest::newRow("trashed outside") << two << two << QStringList{"News=1,Work=2", "A;g=,-1,"} << false
                                         << QStringList{"News=1,Work=2", "A;g=,-1,"} << "added 0 deleted 0 changed 1";
        // Our move to the Trash beats outside's group change, which is reported as dropped.
        QTest::newRow("trashed by Kelpo, groups changed outside")
            << two << QStringList{"News=1,Work=2", "A;g=,-1,"} << QStringList{"News=1,Work=2", "A;g=,2,"} << false
            << QStringList{"News=1,Work=2", "A;g=,-1,"} << "added 0 deleted 0 changed 0 dropped";
        // Leaving the Trash outside maps outside's Work=7 back to our number 2.
        QTest::newRow("out of the Trash outside, numbered otherwise")
            << QStringList{"News=1,Work=2", "A;g=,-1,"} << QStringList{"News=1,Work=2", "A;g=,-1,"}
            << QStringList{"News=1,Work=7", "A;g=,7,"} << false << QStringList{"News=1,Work=2", "A;g=,2,"}
            << "added 0 deleted 0 changed 1";
    }
    void mergeData()
    {
        QFETCH(QStringList, base);
        QFETCH(QStringList, ours);
        QFETCH(QStringList, outside);
        QFETCH(bool, keepMissing);
        QFETCH(QStringList, expected);
        QFETCH(QString, report);
        MergeReport r;
        // The three inputs are parsed fresh for each row, and the report is filled through the
        // pointer for the check below.
        const DataSet merged =
            MergeData(Data(base), Data(ours), Data(outside), keepMissing ? Missing::Kept : Missing::Deleted, &r);
        QCOMPARE(Compact(merged), expected);
        QCOMPARE(ReportText(r), report);
    }

    // Ours fills every slot up to MaxGroups, and outside swaps G1 for a new group Extra, so taking
    // it would need one slot more than exists.
    void tooManyGroups()
    {
        DataSet ours;
        for (int k = 1; k <= MaxGroups; ++k)
            ours.GroupTable[size_t(k)] = GroupData{"G" + QString::number(k), k};
        ours.NumGroups = MaxGroups;
        DataSet outside = ours;
        // Only the group in slot 1 differs, and it keeps the number 1, so A's ",1,2," names Extra
        // and G2 outside.
        outside.GroupTable[1] = GroupData{"Extra", 1};  // G1 is not there outside
        outside.Items.push_back(Data({"", "A;g=,1,2,"}).Items[0]);
        MergeReport r;
        // An empty ancestor makes Extra and A new on the outside side.
        const DataSet merged = MergeData(DataSet(), ours, outside, Missing::Deleted, &r);
        // The table stays ours: Extra is not added and G1 keeps its slot.
        QCOMPARE(merged.NumGroups, MaxGroups);
        QCOMPARE(merged.GroupTable[1].GroupName, QString("G1"));
        QCOMPARE(merged.Items.size(), size_t(1));
        // A's membership in Extra is dropped for lack of a slot, leaving only ",2,", and the
        // report notes the loss.
        QCOMPARE(merged.Items[0].Group, QString(",2,"));
        QVERIFY(r.outsideDropped);
    }

    // Variable files are lists of lines: "{name}=value" pairs, blank lines and comments starting
    // with ';'.
    void mergeVariables_data()
    {
        QTest::addColumn<QStringList>("base");
        QTest::addColumn<QStringList>("ours");
        QTest::addColumn<QStringList>("outside");
        QTest::addColumn<bool>("keepMissing");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("dropped");

        const QStringList v{"{city}=Paris", "{zip}=75001", "", "; note"};
        QTest::newRow("nothing changed") << v << v << v << false << v << false;
        QTest::newRow("changed outside") << v << v << QStringList{"{city}=Lyon", "{zip}=75001", "", "; note"} << false
                                         << QStringList{"{city}=Lyon", "{zip}=75001", "", "; note"} << false;
        QTest::newRow("changed by Kelpo") << v << QStringList{"{city}=Nice", "{zip}=75001", "", "; note"} << v << false
                                          << QStringList{"{city}=Nice", "{zip}=75001", "", "; note"} << false;
        // Names are matched ignoring case: city keeps outside's spelling {City} with our value
        // Nice, since only we changed the value, while zip changed on both sides takes outside's
        // 69001.
        QTest::newRow("changed on both: outside wins")
            << v << QStringList{"{city}=Nice", "{zip}=75002", "", "; note"}
            << QStringList{"{City}=Paris", "{zip}=69001", "", "; note"} << false
            << QStringList{"{City}=Nice", "{zip}=69001", "", "; note"} << false;
        // When both sides reach the same value, the outside spelling {CITY} is used.
        QTest::newRow("same value on both") << v << QStringList{"{city}=Lyon", "{zip}=75001", "", "; note"}
                                            << QStringList{"{CITY}=Lyon", "{zip}=75001", "", "; note"} << false
                                            << QStringList{"{CITY}=Lyon", "{zip}=75001", "", "; note"} << false;
        // Our new lines come first where we put them, and outside's new lines with their comment
        // are appended at the end.
        QTest::newRow("added on both") << v << QStringList{"{a}=1", "{city}=Paris", "{zip}=75001", "", "; note"}
                                       << QStringList{"{city}=Paris", "{zip}=75001", "", "; note", "{b}=2", "; more"}
                                       << false << QStringList{"{a}=1",  "{city}=Paris", "{zip}=75001", "",
                                                               "; note", "{b}=2",        "; more"}
                                       << false;
        // Lines deleted outside, the blank one included, are removed.
        QTest::newRow("deleted outside") << v << v << QStringList{"{zip}=75001", "; note"} << false
                                         << QStringList{"{zip}=75001", "; note"} << false;
        // Our deletion stands, and losing outside's copy sets the dropped flag.
        QTest::newRow("deleted by Kelpo") << v << QStringList{"{zip}=75001", "", "; note"} << v << false
                                          << QStringList{"{zip}=75001", "", "; note"} << true;
        QTest::newRow("deleted outside, changed by Kelpo")
            << v << QStringList{"{city}=Nice", "{zip}=75001", "", "; note"} << QStringList{"{zip}=75001", "", "; note"}
            << false << QStringList{"{city}=Nice", "{zip}=75001", "", "; note"} << false;
        // Outside's change undoes our deletion, and the line is appended at the end.
        QTest::newRow("deleted by Kelpo, changed outside")
            << v << QStringList{"{zip}=75001", "", "; note"} << QStringList{"{city}=Lyon", "{zip}=75001", "", "; note"}
            << false << QStringList{"{zip}=75001", "", "; note", "{city}=Lyon"} << false;
        // With Missing::Kept the line we deleted comes back from outside, and nothing is reported
        // as dropped.
        QTest::newRow("kept: deleted by Kelpo") << v << QStringList{"{zip}=75001", "", "; note"} << v << true
                                                << QStringList{"{zip}=75001", "", "; note", "{city}=Paris"} << false;
        // Comment lines are merged like variables, so a comment changed outside is taken.
        QTest::newRow("comment changed outside")
            << v << v << QStringList{"{city}=Paris", "{zip}=75001", "", "; new"} << false
            << QStringList{"{city}=Paris", "{zip}=75001", "", "; new"} << false;
    }
    void mergeVariables()
    {
        QFETCH(QStringList, base);
        QFETCH(QStringList, ours);
        QFETCH(QStringList, outside);
        QFETCH(bool, keepMissing);
        QFETCH(QStringList, expected);
        QFETCH(bool, dropped);
        // The flag starts opposite to the expected value, so the comparison proves MergeVariables
        // writes it in both directions.
        bool outsideDropped = !dropped;
        QCOMPARE(MergeVariables(base, ours, outside, keepMissing ? Missing::Kept : Missing::Deleted, &outsideDropped),
                 expected);
        QCOMPARE(outsideDropped, dropped);
    }

    void conflictCopyOf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        // A conflict copy maps to the main .dat or .var file; any other name maps to an empty
        // string.
        QTest::newRow("Syncthing dat") << "Kelpo.sync-conflict-20261213-101500-ABCDEF1.dat"
                                       << "Kelpo.dat";
        QTest::newRow("Syncthing var") << "Kelpo.sync-conflict-20261213-101500-7QZ2MX4.var"
                                       << "Kelpo.var";
        // This form needs a date and a six-digit time, with or without a user name before them.
        QTest::newRow("Nextcloud dat") << "Kelpo (conflicted copy 2026-12-13 101500).dat"
                                       << "Kelpo.dat";
        QTest::newRow("Nextcloud var") << "Kelpo (conflicted copy 2026-12-13 101500).var"
                                       << "Kelpo.var";
        QTest::newRow("Nextcloud with user") << "Kelpo (conflicted copy anna 2026-12-13 101500).dat"
                                             << "Kelpo.dat";
        // This form needs an owner before "conflicted copy", allows a "(1)" counter after the
        // date, and takes no time.
        QTest::newRow("Dropbox dat") << "Kelpo (Anna's conflicted copy 2026-12-13).dat"
                                     << "Kelpo.dat";
        QTest::newRow("Dropbox var") << "Kelpo (Anna's conflicted copy 2026-12-13).var"
                                     << "Kelpo.var";
        QTest::newRow("Dropbox counted") << "Kelpo (Anna's conflicted copy 2026-12-13 (1)).dat"
                                         << "Kelpo.dat";
        QTest::newRow("Dropbox machine") << "Kelpo (Anna's MacBook Pro's conflicted copy 2026-12-13).var"
                                         << "Kelpo.var";

        // The main files, backups and damaged copies are not conflict copies.
        QTest::newRow("the file itself") << "Kelpo.dat"
                                         << "";
        QTest::newRow("the variables") << "Kelpo.var"
                                       << "";
        QTest::newRow("backup") << "Kelpo.bak"
                                << "";
        QTest::newRow("damaged copy") << "Kelpo.dat.damaged-20261213-101500"
                                      << "";
        QTest::newRow("other program's") << "Notes.sync-conflict-20261213-101500-ABCDEF1.dat"
                                         << "";
        QTest::newRow("other extension") << "Kelpo.sync-conflict-20261213-101500-ABCDEF1.ini"
                                         << "";
        // The base name is matched case-sensitively.
        QTest::newRow("lower case") << "kelpo.sync-conflict-20261213-101500-ABCDEF1.dat"
                                    << "";
        // The device part must have seven characters; six are rejected.
        QTest::newRow("short device") << "Kelpo.sync-conflict-20261213-101500-ABCDEF.dat"
                                      << "";
        // Dates and times are checked for range, so month 13 and hour 25 are rejected.
        QTest::newRow("no such month") << "Kelpo.sync-conflict-20261313-101500-ABCDEF1.dat"
                                       << "";
        QTest::newRow("no such hour") << "Kelpo (conflicted copy 2026-12-13 251500).dat"
                                      << "";
        // Without a time the form without an owner is rejected, and with a time the form with an
        // owner is rejected.
        QTest::newRow("Nextcloud without time") << "Kelpo (conflicted copy 2026-12-13).dat"
                                                << "";
        QTest::newRow("Dropbox without machine") << "Kelpo (conflicted copy 2026-12-13).var"
                                                 << "";
        QTest::newRow("Dropbox with time") << "Kelpo (Anna's conflicted copy 2026-12-13 101500).dat"
                                           << "";
        QTest::newRow("trailing text") << "Kelpo (Anna's conflicted copy 2026-12-13).dat.tmp"
                                       << "";
        QTest::newRow("a copy") << "Kelpo (1).dat"
                                << "";
        // A slash anywhere, in the path or in the owner, rejects the name.
        QTest::newRow("path") << "sub/Kelpo.sync-conflict-20261213-101500-ABCDEF1.dat"
                              << "";
        QTest::newRow("path in the machine") << "Kelpo (a/b's conflicted copy 2026-12-13).dat"
                                             << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void conflictCopyOf()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(ConflictCopyOf(name), file);
    }

    void sameData_data()
    {
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<bool>("same");
        // Each row is compared with the fixed set built in sameData; Done alone is not a
        // difference, while fields, membership, item order, group names and group count are.
        QTest::newRow("as snapshot") << QStringList{"News=1", "A;site=s;g=,1,;last=5", "B"} << true;
        QTest::newRow("Done alone") << QStringList{"News=1", "A;site=s;g=,1,;last=5;done", "B"} << true;
        QTest::newRow("site") << QStringList{"News=1", "A;site=t;g=,1,;last=5", "B"} << false;
        QTest::newRow("last") << QStringList{"News=1", "A;site=s;g=,1,;last=6", "B"} << false;
        QTest::newRow("membership") << QStringList{"News=1", "A;site=s;g=,;last=5", "B"} << false;
        QTest::newRow("order") << QStringList{"News=1", "B", "A;site=s;g=,1,;last=5"} << false;
        QTest::newRow("group name") << QStringList{"Daily=1", "A;site=s;g=,1,;last=5", "B"} << false;
        QTest::newRow("one more group") << QStringList{"News=1,Work=2", "A;site=s;g=,1,;last=5", "B"} << false;
    }
    void sameData()
    {
        QFETCH(QStringList, changed);
        QFETCH(bool, same);
        const DataSet data = Data({"News=1", "A;site=s;g=,1,;last=5", "B"});
        Model model;
        // The model is filled from the changed row first, so it differs from data in the ways the
        // row names.
        RestoreInto(Data(changed), model);
        QCOMPARE(SameData(data, model), same);
        // SnapshotOf must give back exactly what RestoreInto put in.
        QCOMPARE(Compact(SnapshotOf(model)), changed);
        // Restoring data into a model that already holds a set must leave it equal to data.
        RestoreInto(data, model);
        QVERIFY(SameData(data, model));
        // The lower-case lookup "a" finds item A with site "s".
        QCOMPARE(model.FindEntry("a")->Site, QString("s"));
    }
};

// Builds main without a GUI application; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMerge)
#include "tst_merge.moc"
