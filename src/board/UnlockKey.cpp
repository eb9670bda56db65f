#include "board/UnlockKey.h"

#include "frame/ItemFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace kavoret::board {
namespace {

constexpr int kKeyDigits = 16;

QString hexText(quint64 value) {
    return QStringLiteral("%1").arg(value, kKeyDigits, 16, QLatin1Char('0'));
}

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

Error keyExists(const QString& path) {
    return Error{QStringLiteral("ファイル「%1」はもうあります。置き換えると、その鍵で出したパスワー"
                                "ドと解除がすべて無効になるため、新しい鍵は作りません")
                     .arg(path)};
}

} // namespace

QString unlockKeyPath(const QString& rootFolder) {
    return rootFolder.endsWith(u'/') ? rootFolder + kUnlockKeyFileName
                                     : rootFolder + u'/' + kUnlockKeyFileName;
}

Result<quint64> readUnlockKey(const QString& rootFolder) {
    const QString path = unlockKeyPath(rootFolder);
    if (!QFileInfo::exists(path))
        return kBuiltInUnlockKey;
    Result<QList<Item>> items = readItemFile(path);
    if (!items)
        return items.error();
    if (items.value().size() != 1)
        return Error{QStringLiteral("ファイル「%1」の項目が %2 個あります（16 桁の 16 進数 1 "
                                    "個だけのはずです）")
                         .arg(path)
                         .arg(items.value().size())};
    const QString text = items.value().front().text.trimmed();
    bool hex = text.size() == kKeyDigits;
    for (QChar c : text)
        hex = hex && isHexDigit(c);
    if (!hex)
        return Error{QStringLiteral("ファイル「%1」の「%2」は 16 桁の 16 進数ではありません")
                         .arg(path, text)};
    return text.toULongLong(nullptr, 16);
}

Status makeUnlockKey(const QString& rootFolder) {
    if (!QFileInfo(rootFolder).isDir())
        return Error{QStringLiteral("フォルダ「%1」がありません").arg(rootFolder)};
    const QString path = unlockKeyPath(rootFolder);
    if (QFileInfo::exists(path))
        return keyExists(path);
    QRandomGenerator* random = QRandomGenerator::system();
    const quint64 key = random->generate64();
    // Written aside under a name nobody else picks, then renamed into place:
    // a rename never replaces a file (another maker may have been quicker).
    const QString aside = path + QStringLiteral(".%1.tmp").arg(hexText(random->generate64()));
    if (Status written = writeItemFile(aside, {{OutItem::raw(hexText(key))}}); !written) {
        QFile::remove(aside);
        return written;
    }
    if (!QFile::rename(aside, path)) {
        QFile::remove(aside);
        if (QFileInfo::exists(path))
            return keyExists(path);
        return Error{QStringLiteral("ファイル「%1」を作れません").arg(path)};
    }
    return success();
}

} // namespace kavoret::board
