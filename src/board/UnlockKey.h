#pragma once

#include "frame/Result.h"

#include <QString>
#include <QtGlobal>

namespace kavoret::board {

// The family's own constant of the unlock password, kept in the family root
// beside the roster: one item, 16 hexadecimal digits, code page 932 text with
// CR LF like every family file. A family without the file uses the built-in
// constant, so the passwords of families set up before keys existed, and the
// unlock files that hold them, stay valid.
inline const QString kUnlockKeyFileName = QStringLiteral("やりすぎ禁止解除キー.txt");

// The constant a family without a key file uses.
constexpr quint64 kBuiltInUnlockKey = 0x6B61766F72657421ULL;

// rootFolder & "やりすぎ禁止解除キー.txt" (rootFolder with or without its final "/").
QString unlockKeyPath(const QString& rootFolder);

// The family's key: the built-in constant when the file does not exist; an
// error naming the file and the problem when it cannot be read or does not
// hold exactly one item of 16 hexadecimal digits.
Result<quint64> readUnlockKey(const QString& rootFolder);

// Makes a new random key for the family at rootFolder (which must exist) and
// writes it as 16 lowercase hexadecimal digits. Refuses to replace a key file
// that is already there, since that would void every unlock the old key gave
// and every password a teacher has noted: an error naming the file. The file
// appears whole or not at all (written aside, then renamed into place without
// replacing).
Status makeUnlockKey(const QString& rootFolder);

} // namespace kavoret::board
