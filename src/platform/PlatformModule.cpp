#include "platform/PlatformModule.h"

#include "platform/BuildId.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <algorithm>

namespace kavoret {

QString moduleFileBuildId(const QString& modulePath) {
    QFile file(modulePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return {};
    const uchar* data = file.map(0, file.size());
    if (!data)
        return {};
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + file.size();
    static constexpr char prefix[] = KAVORET_MODULE_BUILD_ID_PREFIX;
    constexpr std::size_t prefixLength = sizeof prefix - 1;
    QString id;
    // The program itself holds the prefix alone too (as what it searches for):
    // an occurrence with no identity after it is passed over.
    for (const char* at = begin; id.isEmpty();) {
        const char* found = std::search(at, end, prefix, prefix + prefixLength);
        if (found == end)
            break;
        const char* idBegin = found + prefixLength;
        const char* idEnd = std::find(idBegin, end, '\0');
        // An identity runs to a zero byte within a sensible length.
        if (idEnd != end && idEnd - idBegin <= 200)
            id = QString::fromLatin1(idBegin, idEnd - idBegin);
        at = idBegin;
    }
    file.unmap(const_cast<uchar*>(data));
    return id;
}

ModuleFileState checkModuleFile(const QString& modulePath) {
    if (!QFileInfo(modulePath).isFile())
        return ModuleFileState::Missing;
    if (moduleFileBuildId(modulePath) != QLatin1String(build::kBuildId))
        return ModuleFileState::OtherBuild;
    return ModuleFileState::Usable;
}

QFunctionPointer moduleEntry(const QString& modulePath, const char* entryName, QString& error) {
    switch (checkModuleFile(modulePath)) {
    case ModuleFileState::Missing:
        error = QStringLiteral("「%1」がありません。ソフトを入れ直してください。").arg(modulePath);
        return nullptr;
    case ModuleFileState::OtherBuild:
        error = QStringLiteral("「%1」はこのプログラムとは別の版です（ソフトが更新されました）。"
                               "プログラムを終了して、起動し直してください。")
                    .arg(modulePath);
        return nullptr;
    case ModuleFileState::Usable:
        break;
    }
    QLibrary module(modulePath);
    const QFunctionPointer entry = module.resolve(entryName);
    if (!entry)
        error = QStringLiteral("「%1」を読み込めません（%2）。ソフトを入れ直してください。")
                    .arg(modulePath, module.errorString());
    return entry;
}

} // namespace kavoret
