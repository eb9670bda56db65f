#include "family/ProgramMenu.h"

#include "family/Family.h"
#include "frame/FolderSetup.h"

#include <QDir>
#include <QFileInfo>

namespace kavoret::family {

QList<MenuProgram> findPrograms(const QString& root) {
    QList<MenuProgram> programs;
    const QDir rootDir(root);
    const QStringList folders =
        rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& folder : folders) {
        if (folder == kMenuFolderName || folder == kSoundFolderName)
            continue;
        const QFileInfo program(rootDir.filePath(folder + u'/' + folder));
        if (program.isFile() && program.isExecutable())
            programs.append({folder, program.absoluteFilePath()});
    }
    return programs;
}

QString rootOfMenuFolder(const QString& menuFolder) {
    return QDir::cleanPath(menuFolder + QStringLiteral("/.."));
}

} // namespace kavoret::family
