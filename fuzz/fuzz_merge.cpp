// Merging another program's version of the data into Kelpo's. The input is
// three data files joined by "@@@@": the base, Kelpo's version and the
// outside version; the same three texts are also merged as variables' lines.
// Nothing on one side only is lost, a version merged with itself or with an
// unchanged outside comes out as it went in, and the result always saves.
#include "DataFile.h"
#include "FuzzSupport.h"
#include "Merge.h"
#include "TextCodec.h"
#include "VarStore.h"

#include <QHash>

#include <algorithm>

using namespace kelpo;

namespace {

const QByteArray Joint("@@@@");

// One side as read: its model, the stored data, and whether it saves.
struct Side {
    Model model;
    DataSet data;
    bool saves = false;
};

void Read(const QByteArray &bytes, const Formats &formats, double now, Side &side)
{
    Formats f = formats;
    ReadDataText(bytes, side.model, f, now);
    side.data = SnapshotOf(side.model);
    QByteArray out;
    side.saves = BuildDataText(side.model, formats, &out);
}

template <typename Key>
QHash<QString, int> Counts(const std::vector<Rec> &items, Key key)
{
    QHash<QString, int> counts;
    for (const Rec &r : items)
        ++counts[key(r)];
    return counts;
}

QHash<QString, int> NameCounts(const DataSet &data)
{
    return Counts(data.Items, [](const Rec &r) { return FoldName(r.Name); });
}

// Items are matched by folded name, the k-th under a name with the k-th: a
// record beyond those the base has under its name is on its side only and
// stays; with Missing::Kept every record of either side has its place.
void CheckNamesKept(const DataSet &base, const DataSet &ours, const DataSet &outside, const DataSet &merged,
                    Missing missing)
{
    const QHash<QString, int> b = NameCounts(base), o = NameCounts(ours), x = NameCounts(outside),
                              m = NameCounts(merged);
    const auto check = [&](const QHash<QString, int> &side) {
        for (auto it = side.begin(); it != side.end(); ++it) {
            const int inBase = missing == Missing::Kept ? 0 : b.value(it.key());
            FUZZ_CHECK(m.value(it.key()) >= it.value() - inBase);
        }
    };
    check(o);
    check(x);
    for (auto it = m.begin(); it != m.end(); ++it)
        FUZZ_CHECK(it.value() <= std::max(o.value(it.key()), x.value(it.key())));
}

// Kelpo's groups keep their numbers (whatever a damaged file gave them);
// every other group gets a number of its own, 1 or more.
void CheckGroups(const DataSet &ours, const DataSet &merged)
{
    FUZZ_CHECK(merged.NumGroups >= 0 && merged.NumGroups <= MaxGroups);
    QHash<qint32, int> oursCount, count;
    for (int k = 1; k <= ours.NumGroups; ++k)
        ++oursCount[ours.GroupTable[size_t(k)].GroupNumber];
    for (int k = 1; k <= merged.NumGroups; ++k)
        ++count[merged.GroupTable[size_t(k)].GroupNumber];
    for (auto it = count.begin(); it != count.end(); ++it) {
        if (oursCount.contains(it.key())) {
            FUZZ_CHECK(it.value() <= oursCount.value(it.key()));
        } else {
            FUZZ_CHECK(it.key() >= 1);
            FUZZ_CHECK_EQ(it.value(), 1);
        }
    }
}

void CheckSaves(const Side &ours, const Side &outside, const DataSet &merged, const Formats &formats)
{
    if (!ours.saves || !outside.saves)
        return;
    Model m;
    RestoreInto(merged, m);
    QByteArray out;
    QString bad;
    if (!BuildDataText(m, formats, &out, &bad)) {
        std::fprintf(stderr, "merged data does not save: %s\n", qPrintable(bad));
        FUZZ_CHECK(false);
    }
}

// What differs between two versions, for the message of a failed check.
void ShowDifference(const DataSet &a, const Model &b)
{
    std::fprintf(stderr, "groups %d / %d, items %zu / %d\n", a.NumGroups, b.NumGroups, a.Items.size(), b.Items.Count());
    for (int k = 1; k <= std::min(a.NumGroups, b.NumGroups); ++k) {
        const GroupData &x = a.GroupTable[size_t(k)], &y = b.GroupTable[size_t(k)];
        if (x.GroupName != y.GroupName || x.GroupNumber != y.GroupNumber)
            std::fprintf(stderr, "group %d: %s=%d / %s=%d\n", k, qPrintable(fuzz::Show(x.GroupName)), x.GroupNumber,
                         qPrintable(fuzz::Show(y.GroupName)), y.GroupNumber);
    }
    for (int i = 0; i < std::min(int(a.Items.size()), b.Items.Count()); ++i) {
        const Rec &x = a.Items[size_t(i)], &y = *b.Items.At(i);
        if (x.Name != y.Name || x.Group != y.Group || x.Site != y.Site || x.Count != y.Count)
            std::fprintf(stderr, "item %d: %s %s / %s %s\n", i, qPrintable(fuzz::Show(x.Name)),
                         qPrintable(fuzz::Show(x.Group)), qPrintable(fuzz::Show(y.Name)), qPrintable(fuzz::Show(y.Group)));
    }
}

// The same data merged in again changes nothing and drops nothing.
void CheckSelfMerge(const DataSet &base, const Side &x, Missing missing)
{
    MergeReport report;
    const DataSet merged = MergeData(base, x.data, x.data, missing, &report);
    if (!SameData(merged, x.model))
        ShowDifference(merged, x.model);
    FUZZ_CHECK(SameData(merged, x.model));
    FUZZ_CHECK_EQ(report.added, 0);
    FUZZ_CHECK_EQ(report.deleted, 0);
    FUZZ_CHECK_EQ(report.changed, 0);
    FUZZ_CHECK(!report.outsideDropped);
}

QStringList LinesOf(const QByteArray &bytes)
{
    VarStore vars;
    vars.LoadText(DecodeText(bytes));
    return vars.Lines;
}

QString LineKey(const QString &line)
{
    const bool variable = line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char(';')) &&
                          !line.startsWith(QLatin1Char('#'));
    return variable ? QLatin1Char('=') + VarStore::NameOf(line).toCaseFolded() : QLatin1Char('-') + line;
}

void CheckVariables(const QStringList &base, const QStringList &ours, const QStringList &outside)
{
    // Merged with itself, or with an outside version that is the base.
    for (const Missing missing : {Missing::Deleted, Missing::Kept}) {
        FUZZ_CHECK_EQ(MergeVariables(base, ours, ours, missing), ours);
        FUZZ_CHECK_EQ(MergeVariables(base, outside, outside, missing), outside);
    }
    FUZZ_CHECK_EQ(MergeVariables(base, ours, base, Missing::Deleted), ours);

    const auto counts = [](const QStringList &lines) {
        QHash<QString, int> c;
        for (const QString &line : lines)
            ++c[LineKey(line)];
        return c;
    };
    const QHash<QString, int> b = counts(base), o = counts(ours), x = counts(outside);
    for (const Missing missing : {Missing::Deleted, Missing::Kept}) {
        const QHash<QString, int> m = counts(MergeVariables(base, ours, outside, missing));
        for (const QHash<QString, int> *side : {&o, &x}) {
            for (auto it = side->begin(); it != side->end(); ++it) {
                const int inBase = missing == Missing::Kept ? 0 : b.value(it.key());
                FUZZ_CHECK(m.value(it.key()) >= it.value() - inBase);
            }
        }
        for (auto it = m.begin(); it != m.end(); ++it)
            FUZZ_CHECK(it.value() <= std::max(o.value(it.key()), x.value(it.key())));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    QByteArray parts[3];
    int k = 0;
    qsizetype from = 0;
    for (; k < 2; ++k) {
        const qsizetype at = bytes.indexOf(Joint, from);
        if (at < 0)
            break;
        parts[k] = bytes.mid(from, at - from);
        from = at + Joint.size();
    }
    parts[k] = bytes.mid(from);

    const double now = ToDayNumber(QDate(2026, 12, 10), QTime(12, 0));
    const Formats formats = Formats::Make(QStringLiteral("yyyy-MM-dd"), QStringLiteral("HH:mm"), QLatin1Char('.'), 2026);
    Side base, ours, outside;
    Read(parts[0], formats, now, base);
    Read(parts[1], formats, now, ours);
    Read(parts[2], formats, now, outside);

    for (const Missing missing : {Missing::Deleted, Missing::Kept}) {
        const DataSet merged = MergeData(base.data, ours.data, outside.data, missing);
        CheckNamesKept(base.data, ours.data, outside.data, merged, missing);
        CheckGroups(ours.data, merged);
        CheckSaves(ours, outside, merged, formats);
    }

    CheckSelfMerge(base.data, ours, Missing::Deleted);
    CheckSelfMerge(base.data, outside, Missing::Kept);
    // Nothing changed outside: Kelpo's version is the result.
    {
        MergeReport report;
        const DataSet merged = MergeData(base.data, ours.data, base.data, Missing::Deleted, &report);
        FUZZ_CHECK(SameData(merged, ours.model));
        FUZZ_CHECK_EQ(report.added, 0);
        FUZZ_CHECK_EQ(report.deleted, 0);
        FUZZ_CHECK_EQ(report.changed, 0);
    }
    // Nothing changed by Kelpo: the outside's items with their fields; their
    // order and group numbers may be Kelpo's.
    {
        const DataSet merged = MergeData(base.data, base.data, outside.data, Missing::Deleted);
        FUZZ_CHECK(NameCounts(merged) == NameCounts(outside.data));
        QHash<QString, std::vector<const Rec *>> byName;
        for (const Rec &r : outside.data.Items)
            byName[FoldName(r.Name)].push_back(&r);
        QHash<QString, size_t> seen;
        DataSet expected = merged;
        for (Rec &r : expected.Items) {
            const QString key = FoldName(r.Name);
            const Rec &x = *byName.value(key)[seen[key]++];
            FUZZ_CHECK_EQ(IsInTrash(r.Group), IsInTrash(x.Group));
            const QString group = r.Group;
            r = x;
            r.Group = group;
        }
        Model m;
        RestoreInto(merged, m);
        FUZZ_CHECK(SameData(expected, m));
    }

    CheckVariables(LinesOf(parts[0]), LinesOf(parts[1]), LinesOf(parts[2]));
    return 0;
}
