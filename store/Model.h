#pragma once
// The item and group model: item records, the list that owns them, the fixed
// group table, and the rules for an item's group membership text.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kelpo {

// One tracked web site.
struct Rec {
    bool Done = false;   // completed for the current period (never stored)
    QString Name;        // unique; change it only through ItemList::Rename
    QString Site;
    QString Group;       // membership text: "", "," or ",3,12," or TrashMarker
    double Last = 0;     // day number of the last completion, date and time of day
    double Ends = 0;     // day number of the last day the item runs (a whole day)
    qint32 Freq = 0;     // repeat kind 0..12 (other values only from files)
    qint32 Count = 0;    // entries made
    QString Keys;        // Type It In script
    QString Comments;    // lines separated by CR LF
};

struct GroupData {
    QString GroupName;
    qint32 GroupNumber = 0;
};

constexpr int MaxGroups = 150;
extern const QString TrashMarker;  // ",-1,"

// Membership rules on a `Group` text.
bool InGroup(const QString &group, int number);      // contains ",<number>,"
void AddToGroup(QString &group, int number);         // "" -> "," then "<number>,"
void RemoveFromGroup(QString &group, int number);    // first ",<number>," loses ",<number>"
void MoveToTrash(QString &group);                    // becomes TrashMarker
bool IsInTrash(const QString &group);                // exactly TrashMarker

// Limits texts to `max` characters without splitting a character: a
// surrogate pair that would straddle the limit is left out whole.
QString CutText(const QString &text, int max = 255);
QStringView CutView(QStringView text, qsizetype max = 255);

// A–z folded to upper case, every other character kept: the key under which
// names are compared "without regard to case".
QString FoldName(const QString &name);

// The ordered list of items; owns its records. Keeps an index by folded name
// (which also serves exact lookups), so lookups by name never scan the list,
// and the position of each record, so IndexOf never scans it either. A
// record stays at its address while it is held.
class ItemList {
public:
    ItemList();
    ~ItemList();
    ItemList(const ItemList &) = delete;
    ItemList &operator=(const ItemList &) = delete;

    int Count() const { return int(items_.size()); }
    Rec *At(int index) const { return items_[size_t(index)].get(); }
    // Makes room for `count` records in all, so filling the list grows nothing.
    void Reserve(int count);
    // Takes the record over; returns where it is now held (not the address
    // it had before).
    Rec *Append(std::unique_ptr<Rec> rec);
    Rec *Append(Rec &&rec);
    void RemoveAt(int index);               // destroys the record
    // Removes (and destroys) every record the predicate picks, keeping the
    // order of the others, in one pass. Returns how many went.
    int RemoveIf(const std::function<bool(const Rec &)> &predicate);
    void Clear();
    void Rename(Rec *rec, const QString &newName);

    // Position of a record in the list, -1 when it is not (or no longer) held.
    // Any pointer may be asked about: only its address is looked up, the
    // record itself is never read.
    int IndexOf(const Rec *rec) const;
    // The record whose Name equals `name` exactly, or nullptr. When several
    // have the same name (only damaged files do that), the first in order.
    Rec *FindExact(const QString &name) const;
    // The first record (in list order) whose folded name equals FoldName(name).
    Rec *FindFolded(const QString &name) const;

private:
    // A name in the index: the held record's own Name (its QString never
    // moves while the record is held), or the name a lookup asks for.
    struct NameKey {
        const QString *name;
    };
    struct FoldedHash {
        size_t operator()(NameKey key) const;
    };
    struct FoldedEqual {
        bool operator()(NameKey a, NameKey b) const;
    };

    void Index(Rec *rec);
    void Unindex(Rec *rec);
    // The first record in list order under FoldName(name); with `exact`,
    // only records whose Name equals `name` count.
    Rec *FirstInOrder(const QString &name, bool exact) const;

    std::vector<std::unique_ptr<Rec>> items_;
    // Records by their names compared with a–z folded; names that differ
    // only in case (or repeat in a damaged file) share a key.
    std::unordered_multimap<NameKey, Rec *, FoldedHash, FoldedEqual> byFolded_;
    // Every held record's position. Removals shift the records after them,
    // so positions from `positionsValid_` on are brought up to date when
    // next asked for.
    mutable QHash<const Rec *, int> positions_;
    mutable int positionsValid_ = 0;
};

// The whole model held by the main window.
struct Model {
    ItemList Items;
    std::array<GroupData, MaxGroups + 1> GroupTable{};  // slots 1..MaxGroups; slot 0 unused
    int NumGroups = 0;

    // Is an item name taken, ignoring the case of a–z? Returns the first
    // match in list order, or nullptr.
    Rec *FindEntry(const QString &name) const { return Items.FindFolded(name); }
    // -1 for exactly "Trash"; the slot 1..NumGroups of a group name compared
    // with a–z folded; 0 for "All Items" and unknown names.
    int FindGroup(const QString &name) const;
    // Slot of the group with this number, 0 when none.
    int SlotOfNumber(int groupNumber) const;
    void Clear();
};

}  // namespace kelpo
