#include "Merge.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace kelpo {

namespace {

bool SameNumber(double a, double b)
{
    // A NaN read from a damaged file stays the same NaN.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Every stored field but the membership text.
bool SameFieldsButGroup(const Rec &a, const Rec &b)
{
    return a.Name == b.Name && a.Site == b.Site && SameNumber(a.Last, b.Last) && SameNumber(a.Ends, b.Ends) &&
           a.Freq == b.Freq && a.Count == b.Count && a.Keys == b.Keys && a.Comments == b.Comments;
}

bool SameStored(const Rec &a, const Rec &b)
{
    return a.Group == b.Group && SameFieldsButGroup(a, b);
}

int UsedGroups(int numGroups)
{
    return std::clamp(numGroups, 0, MaxGroups);
}

// ---------------------------------------------------------------------------
// Matching by key: the k-th record under a key on one side goes with the
// k-th under it on the other (keys are unique but in damaged files).

class KeyIndex {
public:
    explicit KeyIndex(qsizetype count) { first_.reserve(count); }

    // Notes the record at `position` under `key`; returns how many came
    // under the key before it.
    int Add(const QString &key, int position)
    {
        const auto it = first_.constFind(key);
        if (it == first_.constEnd()) {
            first_.insert(key, position);
            return 0;
        }
        std::vector<int> &more = more_[key];
        more.push_back(position);
        return int(more.size());
    }

    // The position of the record `occurrence` under `key`, -1 when none.
    int Find(const QString &key, int occurrence) const
    {
        if (occurrence == 0)
            return first_.value(key, -1);
        const auto it = more_.constFind(key);
        if (it == more_.constEnd() || size_t(occurrence) > it->size())
            return -1;
        return (*it)[size_t(occurrence - 1)];
    }

private:
    QHash<QString, int> first_;
    QHash<QString, std::vector<int>> more_;
};

// One side's records keyed: key and occurrence per position, and the index.
struct Keyed {
    std::vector<QString> keys;
    std::vector<int> occurrence;
    KeyIndex index;

    explicit Keyed(qsizetype count) : index(count)
    {
        keys.reserve(size_t(count));
        occurrence.reserve(size_t(count));
    }
    void Add(QString key)
    {
        occurrence.push_back(index.Add(key, int(keys.size())));
        keys.push_back(std::move(key));
    }
};

Keyed KeyItems(const DataSet &data)
{
    Keyed k(qsizetype(data.Items.size()));
    for (const Rec &r : data.Items)
        k.Add(FoldName(r.Name));
    return k;
}

// ---------------------------------------------------------------------------
// Groups and memberships by name.
//
// A membership is a set of elements: group names (a-z folded), the same
// whatever number a side gives the group, and the tokens of the text that
// name no group of their side, kept as written. For the merge the elements
// are numbered: names from 0 up, tokens from -1 down.

class Elements {
public:
    int Name(const QString &folded)
    {
        const auto it = names_.constFind(folded);
        if (it != names_.constEnd())
            return *it;
        const int e = int(names_.size());
        names_.insert(folded, e);
        return e;
    }
    int Token(QStringView token)
    {
        QString text = token.toString();
        const auto it = tokens_.constFind(text);
        if (it != tokens_.constEnd())
            return *it;
        const int e = -int(tokenText_.size()) - 1;
        tokens_.insert(text, e);
        tokenText_.push_back(std::move(text));
        return e;
    }
    int NameCount() const { return int(names_.size()); }
    const QString &TokenText(int e) const { return tokenText_[size_t(-e - 1)]; }

private:
    QHash<QString, int> names_;
    QHash<QString, int> tokens_;
    std::vector<QString> tokenText_;
};

bool IsName(int element)
{
    return element >= 0;
}

// Whether the token is a number written as QString::number writes it (the
// only way InGroup finds a number); `number` gets it.
bool CanonicalNumber(QStringView token, int *number)
{
    const qsizetype from = token.startsWith(u'-') ? 1 : 0;
    const qsizetype n = token.size();
    if (n == from || n - from > 10 || (token[from] == u'0' && (n - from > 1 || from == 1)))
        return false;
    for (qsizetype i = from; i < n; ++i) {
        if (token[i] < u'0' || token[i] > u'9')
            return false;
    }
    bool ok = false;
    const int value = token.toInt(&ok);
    if (ok)
        *number = value;
    return ok;
}

// One side's group table by name.
struct Groups {
    QHash<int, int> nameOf;    // number -> name, of the first slot with the number
    QHash<int, int> numberOf;  // name -> number, of the first slot with the name
    std::vector<int> names;    // the name per slot 1..n, at slot - 1
};

Groups GroupsOf(const DataSet &data, Elements &elements)
{
    Groups g;
    const int used = UsedGroups(data.NumGroups);
    g.names.reserve(size_t(used));
    for (int k = 1; k <= used; ++k) {
        const GroupData &d = data.GroupTable[size_t(k)];
        const int name = elements.Name(FoldName(d.GroupName));
        if (!g.nameOf.contains(d.GroupNumber))
            g.nameOf.insert(d.GroupNumber, name);
        if (!g.numberOf.contains(name))
            g.numberOf.insert(name, d.GroupNumber);
        g.names.push_back(name);
    }
    return g;
}

struct Member {
    int element;
    int number;  // as written, for a name
};

struct Members {
    bool trash = false;
    std::vector<Member> order;  // in the order of the text, each element once
    std::vector<int> sorted;    // the elements sorted: the set
};

bool Has(const std::vector<int> &sorted, int element)
{
    return std::binary_search(sorted.cbegin(), sorted.cend(), element);
}

Members Decode(const QString &text, const Groups &groups, Elements &elements)
{
    Members m;
    if (IsInTrash(text)) {
        m.trash = true;
        return m;
    }
    // Only tokens framed by commas on both sides are memberships (InGroup).
    const QStringView t(text);
    qsizetype comma = t.indexOf(u',');
    while (comma >= 0) {
        const qsizetype next = t.indexOf(u',', comma + 1);
        if (next < 0)
            break;
        const QStringView token = t.sliced(comma + 1, next - comma - 1);
        comma = next;
        if (token.isEmpty())
            continue;
        int number = 0;
        const auto name = CanonicalNumber(token, &number) ? groups.nameOf.constFind(number) : groups.nameOf.cend();
        if (name != groups.nameOf.cend())
            m.order.push_back({*name, number});
        else
            m.order.push_back({elements.Token(token), 0});
    }
    m.sorted.reserve(m.order.size());
    for (const Member &e : m.order)
        m.sorted.push_back(e.element);
    std::sort(m.sorted.begin(), m.sorted.end());
    m.sorted.erase(std::unique(m.sorted.begin(), m.sorted.end()), m.sorted.end());
    if (m.sorted.size() != m.order.size()) {
        // An element written twice: the first place counts.
        std::vector<bool> seen(m.sorted.size(), false);
        std::vector<Member> order;
        for (const Member &e : m.order) {
            const size_t at = size_t(std::lower_bound(m.sorted.begin(), m.sorted.end(), e.element) - m.sorted.begin());
            if (!seen[at])
                order.push_back(e);
            seen[at] = true;
        }
        m.order = std::move(order);
    }
    return m;
}

bool SameMembers(const Members &a, const Members &b)
{
    return a.trash == b.trash && a.sorted == b.sorted;
}

std::vector<int> ElementsOf(const Members &m)
{
    std::vector<int> elements;
    elements.reserve(m.order.size());
    for (const Member &e : m.order)
        elements.push_back(e.element);
    return elements;
}

// Added on either side is added, removed on either side is removed; no
// base: everything on either side. Kelpo's order, then the outside's.
std::vector<int> MergeSets(const Members *base, const Members &ours, const Members &outside)
{
    std::vector<int> merged;
    for (const Member &e : ours.order) {
        if (!base || !Has(base->sorted, e.element) || Has(outside.sorted, e.element))
            merged.push_back(e.element);
    }
    for (const Member &e : outside.order) {
        if (!Has(ours.sorted, e.element) && (!base || !Has(base->sorted, e.element)))
            merged.push_back(e.element);
    }
    return merged;
}

// ---------------------------------------------------------------------------
// Items.

// Which sides changed a field from the base. Without a base a field that
// differs counts as changed on both; a field both set alike is no conflict.
struct Change {
    bool ours = false;
    bool outside = false;
};

template <typename T, typename Same>
Change ChangeOf(const T *base, const T &ours, const T &outside, Same same)
{
    if (same(ours, outside))
        return {};
    if (!base)
        return {true, true};
    return {!same(*base, ours), !same(*base, outside)};
}

bool SameText(const QString &a, const QString &b)
{
    return a == b;
}

template <typename T>
bool SameValue(const T &a, const T &b)
{
    return a == b;
}

// How an item of the result gets its membership text.
struct Pending {
    const Rec *ours = nullptr;     // Kelpo's version, when Kelpo's side has the item
    const Rec *outside = nullptr;  // the outside version, when that side has it
    Members oursMembers;           // decoded when `ours`
    Members outsideMembers;        // decoded when `outside`
    bool trash = false;            // the result is in the Trash
    std::vector<int> elements;     // otherwise its membership, in order
    bool regrouped = false;        // its groups by name are not Kelpo's
};

class ItemMerge {
public:
    ItemMerge(const DataSet &base, const DataSet &ours, const DataSet &outside, Missing missing)
        : base_(base),
          ours_(ours),
          outside_(outside),
          missing_(missing),
          baseGroups_(GroupsOf(base, elements_)),
          oursGroups_(GroupsOf(ours, elements_)),
          outsideGroups_(GroupsOf(outside, elements_))
    {
    }

    DataSet Run(MergeReport &report);

private:
    Members Decode(const QString &text, const Groups &groups) { return kelpo::Decode(text, groups, elements_); }
    bool Unchanged(const Rec &baseRec, const Rec &side, const Groups &sideGroups)
    {
        return SameFieldsButGroup(baseRec, side) &&
               SameMembers(Decode(baseRec.Group, baseGroups_), Decode(side.Group, sideGroups));
    }
    void Both(const Rec *b, const Rec &o, const Rec &x, Rec &r, Pending &p);
    void DecideGroups(DataSet &result);
    void WriteMembership(Pending &p, Rec &r);

    const DataSet &base_;
    const DataSet &ours_;
    const DataSet &outside_;
    const Missing missing_;
    Elements elements_;  // before the tables, which it numbers
    const Groups baseGroups_;
    const Groups oursGroups_;
    const Groups outsideGroups_;

    // The items of the result, and how each gets its membership.
    std::vector<Rec> items_;
    std::vector<Pending> pending_;
    bool dropped_ = false;
    // The result's groups: name -> number, and the numbers taken.
    QHash<int, int> resultNumber_;
    QSet<int> resultNumbers_;
};

void ItemMerge::Both(const Rec *b, const Rec &o, const Rec &x, Rec &r, Pending &p)
{
    const auto text = [&](QString Rec::*field) {
        const Change c = ChangeOf(b ? &(b->*field) : nullptr, o.*field, x.*field, SameText);
        if (c.outside)
            r.*field = x.*field;
    };
    text(&Rec::Name);
    text(&Rec::Site);
    text(&Rec::Keys);
    text(&Rec::Comments);

    const Change ends = ChangeOf(b ? &b->Ends : nullptr, o.Ends, x.Ends, SameNumber);
    if (ends.outside)
        r.Ends = x.Ends;
    const Change freq = ChangeOf(b ? &b->Freq : nullptr, o.Freq, x.Freq, SameValue<qint32>);
    if (freq.outside)
        r.Freq = x.Freq;

    // The later completion, the higher count.
    const Change last = ChangeOf(b ? &b->Last : nullptr, o.Last, x.Last, SameNumber);
    if (last.outside) {
        if (!last.ours || x.Last > o.Last) {
            r.Last = x.Last;
            r.Done = x.Done;
        } else {
            dropped_ = true;
        }
    }
    const Change count = ChangeOf(b ? &b->Count : nullptr, o.Count, x.Count, SameValue<qint32>);
    if (count.outside) {
        if (!count.ours || x.Count > o.Count)
            r.Count = x.Count;
        else
            dropped_ = true;
    }

    // Membership: the Trash state first, then the set of groups.
    const Members &om = p.oursMembers;
    const Members &xm = p.outsideMembers;
    Members bm;
    if (b)
        bm = Decode(b->Group, baseGroups_);
    const bool baseTrash = b && bm.trash;
    const bool trashByOutside = b ? xm.trash != baseTrash : xm.trash != om.trash;
    const bool trashByOurs = b ? om.trash != baseTrash : xm.trash != om.trash;
    const Members *winner = nullptr;
    if (trashByOutside) {
        winner = &xm;
    } else if (trashByOurs) {
        winner = &om;
        // The outside's own change of groups loses to Kelpo's trash move.
        if (!SameMembers(bm, xm))
            dropped_ = true;
    }
    if (winner) {
        p.trash = winner->trash;
        p.elements = ElementsOf(*winner);
    } else if (om.trash) {
        p.trash = true;  // both in the Trash, as the base was
    } else {
        p.elements = MergeSets(b ? &bm : nullptr, om, xm);
    }
}

void ItemMerge::DecideGroups(DataSet &result)
{
    // The names kept items hold, and the numbers written in their texts that
    // name no group (a new group must not take one of those).
    std::vector<bool> held(size_t(elements_.NameCount()), false);
    QSet<int> reserved;
    for (const Pending &p : pending_) {
        if (p.trash)
            continue;
        for (const int e : p.elements) {
            int number = 0;
            if (IsName(e))
                held[size_t(e)] = true;
            else if (CanonicalNumber(elements_.TokenText(e), &number))
                reserved.insert(number);
        }
    }
    const auto goes = [&](int name) {
        return missing_ == Missing::Deleted && baseGroups_.numberOf.contains(name) && !held[size_t(name)];
    };
    // The slot of the `occurrence`-th group under `name` (from 0), 0 when none.
    const auto slotOf = [](const Groups &groups, int name, int occurrence) {
        for (size_t k = 0; k < groups.names.size(); ++k) {
            if (groups.names[k] == name && occurrence-- == 0)
                return int(k) + 1;
        }
        return 0;
    };

    int n = 0;
    QHash<int, int> occurrences;  // name -> Kelpo's slots under it so far
    // Kelpo's groups keep their slots (but for those that go) and numbers.
    for (size_t i = 0; i < oursGroups_.names.size(); ++i) {
        const int name = oursGroups_.names[i];
        const int occurrence = occurrences[name]++;
        const bool outsideHas = outsideGroups_.numberOf.contains(name);
        if (!outsideHas && goes(name))
            continue;
        GroupData g = ours_.GroupTable[i + 1];
        // A change of the name's letter case, like any text; a name held
        // twice goes with the same place under it on the other side.
        const int outsideSlot = slotOf(outsideGroups_, name, occurrence);
        if (outsideSlot > 0) {
            const QString &spelling = outside_.GroupTable[size_t(outsideSlot)].GroupName;
            const int baseSlot = slotOf(baseGroups_, name, occurrence);
            const QString *before = baseSlot > 0 ? &base_.GroupTable[size_t(baseSlot)].GroupName : nullptr;
            if (ChangeOf(before, g.GroupName, spelling, SameText).outside)
                g.GroupName = spelling;
        }
        result.GroupTable[size_t(++n)] = g;
        if (!resultNumber_.contains(name))
            resultNumber_.insert(name, g.GroupNumber);
        resultNumbers_.insert(g.GroupNumber);
    }
    // The outside's new groups after them.
    for (size_t i = 0; i < outsideGroups_.names.size(); ++i) {
        const int name = outsideGroups_.names[i];
        if (resultNumber_.contains(name))
            continue;  // Kelpo's, or a second slot of the name
        if (goes(name)) {
            dropped_ = true;  // Kelpo deleted it
            continue;
        }
        if (n >= MaxGroups) {
            dropped_ = true;  // no room: its items lose the membership
            continue;
        }
        int number = 1;
        while (resultNumbers_.contains(number) || reserved.contains(number))
            ++number;
        result.GroupTable[size_t(++n)] = GroupData{outside_.GroupTable[i + 1].GroupName, number};
        resultNumber_.insert(name, number);
        resultNumbers_.insert(number);
    }
    result.NumGroups = n;
}

void ItemMerge::WriteMembership(Pending &p, Rec &r)
{
    if (p.trash) {
        p.regrouped = p.ours && !p.oursMembers.trash;
        r.Group = TrashMarker;
        return;
    }
    // What the result can hold: names of its groups, and tokens that name
    // none of them (an outside token that now would is left out).
    std::vector<int> kept;
    kept.reserve(p.elements.size());
    for (const int e : p.elements) {
        if (IsName(e)) {
            if (resultNumber_.contains(e))
                kept.push_back(e);
            continue;
        }
        int number = 0;
        if (CanonicalNumber(elements_.TokenText(e), &number) && resultNumbers_.contains(number) &&
            !(p.ours && Has(p.oursMembers.sorted, e))) {
            dropped_ = true;
            continue;
        }
        kept.push_back(e);
    }
    std::vector<int> set = kept;
    std::sort(set.begin(), set.end());
    p.regrouped = p.ours && (p.oursMembers.trash || set != p.oursMembers.sorted);

    if (p.ours && !p.oursMembers.trash && set == p.oursMembers.sorted) {
        r.Group = p.ours->Group;  // byte for byte
        return;
    }
    if (p.outside && !p.outsideMembers.trash && set == p.outsideMembers.sorted) {
        // The outside text as it is, when its numbers mean the same here.
        const auto same = [&](const Member &e) {
            return !IsName(e.element) || resultNumber_.value(e.element) == e.number;
        };
        if (std::all_of(p.outsideMembers.order.begin(), p.outsideMembers.order.end(), same)) {
            r.Group = p.outside->Group;
            return;
        }
    }
    QString text;
    for (const int e : kept) {
        if (IsName(e)) {
            AddToGroup(text, resultNumber_.value(e));
        } else {
            if (text.isEmpty())
                text = QStringLiteral(",");
            text += elements_.TokenText(e);
            text += QLatin1Char(',');
        }
    }
    if (IsInTrash(text))
        text = QStringLiteral(",");  // a stray "-1" token alone is no way into the Trash
    r.Group = text;
}

DataSet ItemMerge::Run(MergeReport &report)
{
    const Keyed baseKeys = KeyItems(base_);
    const Keyed oursKeys = KeyItems(ours_);
    const Keyed outsideKeys = KeyItems(outside_);
    const auto baseOf = [&](const Keyed &side, size_t i) -> const Rec * {
        const int b = baseKeys.index.Find(side.keys[i], side.occurrence[i]);
        return b < 0 ? nullptr : &base_.Items[size_t(b)];
    };

    items_.reserve(ours_.Items.size() + outside_.Items.size());
    pending_.reserve(ours_.Items.size() + outside_.Items.size());
    std::vector<bool> matched(outside_.Items.size(), false);

    for (size_t i = 0; i < ours_.Items.size(); ++i) {
        const Rec &o = ours_.Items[i];
        const Rec *b = baseOf(oursKeys, i);
        const int at = outsideKeys.index.Find(oursKeys.keys[i], oursKeys.occurrence[i]);
        if (at < 0) {
            // Deleted outside, unless Kelpo changed it since.
            if (b && missing_ == Missing::Deleted && Unchanged(*b, o, oursGroups_)) {
                ++report.deleted;
                continue;
            }
            items_.push_back(o);
            Pending &p = pending_.emplace_back();
            p.ours = &o;
            p.oursMembers = Decode(o.Group, oursGroups_);
            p.trash = p.oursMembers.trash;
            p.elements = ElementsOf(p.oursMembers);
            continue;
        }
        matched[size_t(at)] = true;
        const Rec &x = outside_.Items[size_t(at)];
        Rec &r = items_.emplace_back(o);
        Pending &p = pending_.emplace_back();
        p.ours = &o;
        p.outside = &x;
        p.oursMembers = Decode(o.Group, oursGroups_);
        p.outsideMembers = Decode(x.Group, outsideGroups_);
        Both(b, o, x, r, p);
    }

    for (size_t i = 0; i < outside_.Items.size(); ++i) {
        if (matched[i])
            continue;
        const Rec &x = outside_.Items[i];
        // Deleted by Kelpo, unless changed outside since.
        const Rec *b = baseOf(outsideKeys, i);
        if (b && missing_ == Missing::Deleted && Unchanged(*b, x, outsideGroups_)) {
            dropped_ = true;
            continue;
        }
        items_.push_back(x);
        Pending &p = pending_.emplace_back();
        p.outside = &x;
        p.outsideMembers = Decode(x.Group, outsideGroups_);
        p.trash = p.outsideMembers.trash;
        p.elements = ElementsOf(p.outsideMembers);
        ++report.added;
    }

    DataSet result;
    DecideGroups(result);
    for (size_t i = 0; i < pending_.size(); ++i) {
        Pending &p = pending_[i];
        Rec &r = items_[i];
        WriteMembership(p, r);
        // Taken from the outside: a field, or groups that are others by
        // name even where their numbers are written alike.
        if (p.ours && (p.regrouped || !SameStored(r, *p.ours)))
            ++report.changed;
    }
    pending_.clear();
    result.Items = std::move(items_);
    report.outsideDropped = report.outsideDropped || dropped_;
    return result;
}

// ---------------------------------------------------------------------------
// Variables.

// The text before the first "=" (VarStore::NameOf).
QString NameOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

// A line that is a comment rather than a variable, as in INI files.
bool IsComment(const QString &line)
{
    return line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'));
}

bool IsVariable(const QString &line)
{
    return line.contains(QLatin1Char('=')) && !IsComment(line);
}

// Variables by name in any case; other lines as they are.
QString VariableKey(const QString &line)
{
    if (IsVariable(line))
        return QLatin1Char('=') + NameOf(line).toCaseFolded();
    return QLatin1Char('-') + line;
}

Keyed KeyLines(const QStringList &lines)
{
    Keyed k(lines.size());
    for (const QString &line : lines)
        k.Add(VariableKey(line));
    return k;
}

QString ValueOf(const QString &line)
{
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

}  // namespace

// ---------------------------------------------------------------------------

DataSet SnapshotOf(const Model &model)
{
    DataSet data;
    UpdateSnapshot(data, model);
    return data;
}

void UpdateSnapshot(DataSet &data, const Model &model)
{
    const int count = model.Items.Count();
    data.Items.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const Rec &rec = *model.Items.At(i);
        if (!SameStored(data.Items[size_t(i)], rec))
            data.Items[size_t(i)] = rec;
    }
    data.GroupTable = model.GroupTable;
    data.NumGroups = model.NumGroups;
}

void RestoreInto(const DataSet &data, Model &model)
{
    model.Clear();
    model.Items.Reserve(int(data.Items.size()));
    for (const Rec &r : data.Items)
        model.Items.Append(Rec(r));
    model.GroupTable = data.GroupTable;
    model.NumGroups = data.NumGroups;
}

bool SameData(const DataSet &data, const Model &model)
{
    if (data.NumGroups != model.NumGroups || int(data.Items.size()) != model.Items.Count())
        return false;
    for (int k = 1, used = UsedGroups(data.NumGroups); k <= used; ++k) {
        const GroupData &a = data.GroupTable[size_t(k)];
        const GroupData &b = model.GroupTable[size_t(k)];
        if (a.GroupNumber != b.GroupNumber || a.GroupName != b.GroupName)
            return false;
    }
    for (int i = 0, n = model.Items.Count(); i < n; ++i) {
        if (!SameStored(data.Items[size_t(i)], *model.Items.At(i)))
            return false;
    }
    return true;
}

DataSet MergeData(const DataSet &base, const DataSet &ours, const DataSet &outside, Missing missing,
                  MergeReport *report)
{
    MergeReport local;
    MergeReport &r = report ? *report : local;
    r = MergeReport{};
    return ItemMerge(base, ours, outside, missing).Run(r);
}

QStringList MergeVariables(const QStringList &base, const QStringList &ours, const QStringList &outside,
                           Missing missing, bool *outsideDropped)
{
    const Keyed baseKeys = KeyLines(base);
    const Keyed oursKeys = KeyLines(ours);
    const Keyed outsideKeys = KeyLines(outside);
    std::vector<bool> matched(size_t(outside.size()), false);
    bool dropped = false;
    QStringList result;
    result.reserve(ours.size() + outside.size());

    for (qsizetype i = 0; i < ours.size(); ++i) {
        const QString &o = ours[i];
        const QString &key = oursKeys.keys[size_t(i)];
        const int occurrence = oursKeys.occurrence[size_t(i)];
        const int b = baseKeys.index.Find(key, occurrence);
        const int at = outsideKeys.index.Find(key, occurrence);
        if (at < 0) {
            if (!(b >= 0 && missing == Missing::Deleted && base[b] == o))
                result.append(o);
            continue;
        }
        matched[size_t(at)] = true;
        const QString &x = outside[at];
        if (!IsVariable(o)) {
            result.append(o);  // the same line on both sides
            continue;
        }
        // The name's spelling and the value, each from the side that
        // changed it; both changed: the outside's.
        const QString *baseLine = b >= 0 ? &base[b] : nullptr;
        const QString baseName = baseLine ? NameOf(*baseLine) : QString();
        const QString baseValue = baseLine ? ValueOf(*baseLine) : QString();
        QString name = NameOf(o);
        QString value = ValueOf(o);
        const QString outsideName = NameOf(x);
        const QString outsideValue = ValueOf(x);
        if (ChangeOf(baseLine ? &baseName : nullptr, name, outsideName, SameText).outside)
            name = outsideName;
        if (ChangeOf(baseLine ? &baseValue : nullptr, value, outsideValue, SameText).outside)
            value = outsideValue;
        result.append(name + QLatin1Char('=') + value);
    }
    for (qsizetype i = 0; i < outside.size(); ++i) {
        if (matched[size_t(i)])
            continue;
        const QString &x = outside[i];
        const int b = baseKeys.index.Find(outsideKeys.keys[size_t(i)], outsideKeys.occurrence[size_t(i)]);
        if (b >= 0 && missing == Missing::Deleted && base[b] == x) {
            dropped = true;  // Kelpo deleted it
            continue;
        }
        result.append(x);
    }
    if (outsideDropped)
        *outsideDropped = dropped;
    return result;
}

QString ConflictCopyOf(const QString &fileName)
{
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
        return QString();
    // Syncthing: <name>.sync-conflict-<yyyyMMdd>-<HHmmss>-<device ID, 7>.<ext>
    static const QRegularExpression syncthing(
        QStringLiteral("^Kelpo\\.sync-conflict-([0-9]{4})([0-9]{2})([0-9]{2})-"
                       "([0-9]{2})([0-9]{2})([0-9]{2})-[A-Z0-9]{7}\\.(dat|var)$"));
    // Nextcloud (and ownCloud): <name> (conflicted copy [<user> ]<yyyy-MM-dd> <HHmmss>).<ext>
    static const QRegularExpression nextcloud(
        QStringLiteral("^Kelpo \\(conflicted copy (?:[^()]+ )?([0-9]{4})-([0-9]{2})-([0-9]{2}) "
                       "([0-9]{2})([0-9]{2})([0-9]{2})\\)\\.(dat|var)$"));
    // Dropbox: <name> (<machine>'s conflicted copy <yyyy-MM-dd>[ (<n>)]).<ext>
    static const QRegularExpression dropbox(
        QStringLiteral("^Kelpo \\(.+['\\x{2019}]s conflicted copy ([0-9]{4})-([0-9]{2})-([0-9]{2})"
                       "(?: \\([0-9]+\\))?\\)\\.(dat|var)$"));

    const auto number = [](const QRegularExpressionMatch &m, int i) { return m.capturedView(i).toInt(); };
    const auto realDate = [&](const QRegularExpressionMatch &m) {
        return QDate(number(m, 1), number(m, 2), number(m, 3)).isValid();
    };
    const auto realTime = [&](const QRegularExpressionMatch &m) {
        return QTime::isValid(number(m, 4), number(m, 5), number(m, 6));
    };
    const auto file = [](const QRegularExpressionMatch &m) {
        return QStringLiteral("Kelpo.") + m.captured(m.lastCapturedIndex());
    };

    QRegularExpressionMatch m = syncthing.match(fileName);
    if (m.hasMatch())
        return realDate(m) && realTime(m) ? file(m) : QString();
    m = nextcloud.match(fileName);
    if (m.hasMatch())
        return realDate(m) && realTime(m) ? file(m) : QString();
    m = dropbox.match(fileName);
    if (m.hasMatch())
        return realDate(m) ? file(m) : QString();
    return QString();
}

}  // namespace kelpo
