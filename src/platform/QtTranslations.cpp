#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kavoret {

bool installQtJapanese(QTranslator& translator) {
    // qtbase_ja holds the texts of Qt's widgets and dialogs, the print dialog's too.
    if (!translator.load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

} // namespace kavoret
