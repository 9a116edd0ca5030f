/*
 * Implements the membership-text rules, cutting text without splitting characters, a–z name
 * folding, the ItemList that owns records, and Model's group lookups. ItemList holds each record
 * through a unique_ptr, so the index keys point at the record's own Name and stay valid while it
 * is held. For the same reason a name may change only through Rename, which takes the key out
 * first and puts it back after. Positions below positionsValid_ are exact; removals lower that
 * mark, and IndexOf brings the rest up to date when asked.
 */
#include "Model.h"

#include <QHashFunctions>

#include <algorithm>

namespace kelpo {

const QString TrashMarker = QStringLiteral(",-1,");

namespace {

// Commas on both sides stop one number matching inside another: Framed(3) is ",3,", so
// InGroup(",13,", 3) is false.
QString Framed(int number)
{
    return QLatin1Char(',') + QString::number(number) + QLatin1Char(',');
}

}  // namespace

bool InGroup(const QString &group, int number)
{
    return group.contains(Framed(number));
}

// AddToGroup("", 3) gives ",3,", then AddToGroup with 12 gives ",3,12,". The text is not searched
// first, so adding 3 again gives ",3,12,3,".
void AddToGroup(QString &group, int number)
{
    if (group.isEmpty())
        group = QStringLiteral(",");
    group += QString::number(number) + QLatin1Char(',');
}

// Only the first entry goes: ",3,12," without 3 is found at 0, loses two characters and becomes
// ",12,". Removing the only entry of ",3," leaves ",".
void RemoveFromGroup(QString &group, int number)
{
    const QString digits = QString::number(number);
    const qsizetype at = group.indexOf(QLatin1Char(',') + digits + QLatin1Char(','));
    // Drop the leading comma and the digits; the comma after them stays and
    // frames the next entry.
    if (at >= 0)
        group.remove(at, digits.size() + 1);
}

void MoveToTrash(QString &group)
{
    group = TrashMarker;
}

bool IsInTrash(const QString &group)
{
    return group == TrashMarker;
}

// A negative max counts as 0. With a surrogate pair at units 254 and 255 and max 255, the result
// has 254 units.
QStringView CutView(QStringView text, qsizetype max)
{
    if (max < 0)
        max = 0;
    if (text.size() <= max)
        return text;
    qsizetype end = max;
    // Never keep the first half of a surrogate pair without its second half.
    if (end > 0 && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    return text.left(end);
}

// Short text is returned as it is, without building a new string from a view.
QString CutText(const QString &text, int max)
{
    if (text.size() <= max)
        return text;
    return CutView(text, max).toString();
}

QString FoldName(const QString &name)
{
    QString folded = name;
    QChar *c = folded.data();
    for (qsizetype i = 0, n = folded.size(); i < n; ++i) {
        const char16_t u = c[i].unicode();
        if (u >= u'a' && u <= u'z')
            c[i] = QChar(char16_t(u - (u'a' - u'A')));
    }
    return folded;
}

// ---------------------------------------------------------------------------
// ItemList

namespace {

char16_t Fold(char16_t u)
{
    return u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u;
}

}  // namespace

// Only a–z are folded here, as in FoldedEqual, so names that compare equal also hash equal. A
// 600-unit name is hashed in pieces of 256, 256 and 88, each chained through the previous hash.
// The do-while hashes an empty name once as well.
size_t ItemList::FoldedHash::operator()(NameKey key) const
{
    // Qt's string hash, seeded per process (a file of names made to collide
    // cannot slow the index down), over the folded name, piece by piece on
    // the stack.
    constexpr qsizetype Piece = 256;
    char16_t folded[Piece];
    const char16_t *s = QStringView(*key.name).utf16();
    const qsizetype n = key.name->size();
    size_t h = QHashSeed::globalSeed();
    qsizetype at = 0;
    do {
        const qsizetype len = std::min(Piece, n - at);
        for (qsizetype i = 0; i < len; ++i)
            folded[i] = Fold(s[at + i]);
        h = qHash(QStringView(folded, len), h);
        at += len;
    } while (at < n);
    return h;
}

bool ItemList::FoldedEqual::operator()(NameKey a, NameKey b) const
{
    const qsizetype n = a.name->size();
    if (b.name->size() != n)
        return false;
    const char16_t *x = QStringView(*a.name).utf16();
    const char16_t *y = QStringView(*b.name).utf16();
    for (qsizetype i = 0; i < n; ++i) {
        // Folding is only done where the raw units differ.
        if (x[i] != y[i] && Fold(x[i]) != Fold(y[i]))
            return false;
    }
    return true;
}

ItemList::ItemList() = default;

ItemList::~ItemList() = default;

void ItemList::Reserve(int count)
{
    const size_t n = size_t(std::max(0, count));
    items_.reserve(n);
    byFolded_.reserve(n);
    positions_.reserve(n);
}

void ItemList::Index(Rec *rec)
{
    byFolded_.emplace(NameKey{&rec->Name}, rec);
}

// Several records can share a key, so the entry is matched by the record's address.
void ItemList::Unindex(Rec *rec)
{
    auto [it, end] = byFolded_.equal_range(NameKey{&rec->Name});
    for (; it != end; ++it) {
        if (it->second == rec) {
            byFolded_.erase(it);
            return;
        }
    }
}

Rec *ItemList::Append(std::unique_ptr<Rec> rec)
{
    Rec *r = rec.get();
    // Read before the push: if every position was exact, the new last one is exact too.
    const bool valid = positionsValid_ == Count();
    items_.push_back(std::move(rec));
    Index(r);
    positions_[r] = Count() - 1;
    if (valid)
        positionsValid_ = Count();
    return r;
}

Rec *ItemList::Append(Rec &&rec)
{
    return Append(std::make_unique<Rec>(std::move(rec)));
}

void ItemList::RemoveAt(int index)
{
    Rec *r = At(index);
    // Unindex before erase: erasing destroys the record whose Name the key points at.
    Unindex(r);
    positions_.remove(r);
    items_.erase(items_.begin() + index);
    // Later records moved down by one, so their positions are stale from index on.
    positionsValid_ = std::min(positionsValid_, index);
}

int ItemList::RemoveIf(const std::function<bool(const Rec &)> &predicate)
{
    const auto firstRemoved = std::stable_partition(items_.begin(), items_.end(),
                                                    [&](const std::unique_ptr<Rec> &r) { return !predicate(*r); });
    const int removed = int(items_.end() - firstRemoved);
    if (removed == 0)
        return 0;
    // Removed records sit at the tail and still exist here, so their names can still be read to
    // unindex them.
    for (auto it = firstRemoved; it != items_.end(); ++it) {
        Unindex(it->get());
        positions_.remove(it->get());
    }
    items_.erase(firstRemoved, items_.end());
    // Any survivor may have moved, so every position is rebuilt on the next lookup.
    positionsValid_ = 0;
    return removed;
}

void ItemList::Clear()
{
    byFolded_.clear();
    positions_.clear();
    positionsValid_ = 0;
    items_.clear();
}

void ItemList::Rename(Rec *rec, const QString &newName)
{
    Unindex(rec);
    rec->Name = newName;
    Index(rec);
}

int ItemList::IndexOf(const Rec *rec) const
{
    const auto it = positions_.constFind(rec);
    if (it == positions_.constEnd())
        return -1;
    // Records from the mark onward are renumbered in one pass. After removing index 2 of 5, the
    // mark is 2, and the next lookup of a later record renumbers 2 and 3 and sets the mark to 4.
    if (*it < positionsValid_)
        return *it;
    for (int i = positionsValid_; i < Count(); ++i)
        positions_[items_[size_t(i)].get()] = i;
    positionsValid_ = Count();
    return positions_.value(rec);
}

Rec *ItemList::FirstInOrder(const QString &name, bool exact) const
{
    Rec *best = nullptr;
    // Several records under one key only happen with names that differ in
    // case (or damaged files); then the list order decides.
    auto [it, end] = byFolded_.equal_range(NameKey{&name});
    for (; it != end; ++it) {
        Rec *r = it->second;
        if (exact && r->Name != name)
            continue;
        if (!best || IndexOf(r) < IndexOf(best))
            best = r;
    }
    return best;
}

Rec *ItemList::FindExact(const QString &name) const
{
    return FirstInOrder(name, true);
}

Rec *ItemList::FindFolded(const QString &name) const
{
    return FirstInOrder(name, false);
}

// ---------------------------------------------------------------------------
// Model

int Model::FindGroup(const QString &name) const
{
    // Only this exact spelling is the Trash; "trash" is looked up as a group name.
    if (name == QLatin1String("Trash"))
        return -1;
    const QString folded = FoldName(name);
    const int used = std::clamp(NumGroups, 0, MaxGroups);
    for (int k = 1; k <= used; ++k) {
        if (FoldName(GroupTable[size_t(k)].GroupName) == folded)
            return k;
    }
    return 0;
}

int Model::SlotOfNumber(int groupNumber) const
{
    const int used = std::clamp(NumGroups, 0, MaxGroups);
    for (int k = 1; k <= used; ++k) {
        if (GroupTable[size_t(k)].GroupNumber == groupNumber)
            return k;
    }
    return 0;
}

void Model::Clear()
{
    Items.Clear();
    GroupTable.fill(GroupData{});
    NumGroups = 0;
}

}  // namespace kelpo
