#pragma once
// Putting two versions of the data together: Kelpo's own and one another
// program wrote (a sync tool, a restored backup, a second machine), item by
// item, against the version both started from.
//
// Items are matched by name (a-z folded, as names are unique that way),
// groups by name, variables by name (any case).
//  - Something on one side only is kept, unless the base had it and the
//    other side left it as it was: then it was deleted there, and goes.
//  - For an item both sides have, each field takes the side that changed it
//    from the base. Where both changed the same field, the later last
//    completion and the higher entry count win; for every other field the
//    outside version wins.
//  - An item's groups are merged as a set of group names: added on either
//    side is added, removed on either side is removed. The Trash counts as a
//    field of its own: putting an item in the Trash or taking it out is a
//    change like any other, and the side that made it brings its whole
//    membership (the outside's, where both did).
//  - Groups go by the same rule, but a group that items of the result are
//    still in is kept.
// Names that only damaged files hold twice are matched in order: the second
// record under a name on one side with the second on the other.
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

#include "Model.h"

namespace kelpo {

// The stored part of the data (never Rec::Done's meaning, which is worked
// out again after a merge), as values, so that it can be kept beside the
// window's model: the version last read or written, say.
struct DataSet {
    std::vector<Rec> Items;
    std::array<GroupData, MaxGroups + 1> GroupTable{};  // slots 1..NumGroups
    int NumGroups = 0;
};

DataSet SnapshotOf(const Model &model);
// Makes `data` hold what `model` holds, in the storage it has: only the
// items that differ are copied (after a save, that is what changed since
// the last one), so that keeping the snapshot after each save costs no more
// than comparing.
void UpdateSnapshot(DataSet &data, const Model &model);
// Clears `model` and fills it with `data`.
void RestoreInto(const DataSet &data, Model &model);
// Whether `model` holds what `data` holds: the same items in the same order
// with the same stored fields (Done is not stored), the same groups.
bool SameData(const DataSet &data, const Model &model);

// What happens to something that is on one side only but was in the base
// and left unchanged by the other side.
enum class Missing {
    Deleted,  // it was deleted there: it goes (two versions of one file)
    Kept,     // it is kept (a copy whose history is unknown)
};

struct MergeReport {
    int added = 0;      // items that came from the outside version only
    int deleted = 0;    // items of Kelpo's side that the outside version deleted
    int changed = 0;    // items of Kelpo's side that took a field of the outside version
                        // (their groups by name count, even where the numbers read alike)
    // Something of the outside version is not in the result: an outside
    // change that lost to Kelpo's (an earlier completion, a lower count, a
    // change of groups where Kelpo moved the item into or out of the Trash),
    // an item or group of it that Kelpo deleted, or what the result cannot
    // hold (a group beyond MaxGroups; a number in an item's text that named
    // no group outside but names one here). A field that only Kelpo changed
    // is no loss: the outside version never changed it.
    // The outside file must then be kept before it is replaced.
    bool outsideDropped = false;
};

// Merges `outside` into `ours`. The result keeps Kelpo's order, with the
// outside version's new items after, in their order. Groups keep Kelpo's
// slots and numbers (a group of Kelpo's that goes leaves its slot to the
// next); a group new from outside takes the smallest positive number no
// group has and no item's text holds, while there is room (MaxGroups).
// An item whose groups are unchanged keeps its membership text byte for
// byte; a number in a text that no group of its side has stays as written.
DataSet MergeData(const DataSet &base, const DataSet &ours, const DataSet &outside, Missing missing,
                  MergeReport *report = nullptr);

// The same for the variables' lines ("name=value"), by the text before the
// first "=" in any case; the name's spelling and the value are merged as two
// fields. Lines without "=" and comment lines (starting with ";" or "#") are
// matched as whole lines. Kelpo's order, new outside lines after.
// `outsideDropped` as above (a line of the outside that Kelpo deleted).
QStringList MergeVariables(const QStringList &base, const QStringList &ours, const QStringList &outside,
                           Missing missing, bool *outsideDropped = nullptr);

// The file a sync tool's conflict copy stands for ("Kelpo.dat" or
// "Kelpo.var"), from the copy's file name; empty for any other name.
//   Syncthing:  Kelpo.sync-conflict-20261213-101500-ABCDEF1.dat
//   Nextcloud:  Kelpo (conflicted copy 2026-12-13 101500).dat
//               (newer ones: "(conflicted copy anna 2026-12-13 101500)")
//   Dropbox:    Kelpo (Anna's conflicted copy 2026-12-13).dat
//               (also "(Anna's conflicted copy 2026-12-13 (1))")
// The names as the tools write them (case and all), dates that exist, no
// path: "Kelpo.dat" itself, a damaged copy or a backup is none.
QString ConflictCopyOf(const QString &fileName);

}  // namespace kelpo
