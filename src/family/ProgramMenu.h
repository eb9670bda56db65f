#pragma once

#include <QList>
#include <QString>

namespace kavoret::family {

// A program of the family, as the program menu offers it.
struct MenuProgram {
    QString title; // what the menu shows: the program folder's name
    QString path;  // the executable
};

// The family's programs in root: every folder of the root (but the menu's own
// and the sound folder) that holds an executable named like the folder, the
// way each program of the family sits in its own program folder. Ordered by
// folder name.
QList<MenuProgram> findPrograms(const QString& root);

// The family's root for a menu running from menuFolder (the root's "起動").
QString rootOfMenuFolder(const QString& menuFolder);

} // namespace kavoret::family
