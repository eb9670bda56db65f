// The family's program menu, which the name selection starts as
// ../起動/プログラムメニューc.exe with the argument "001": shows the family's
// programs found in the root above its own folder and starts the chosen one.
#include "family/ProgramMenuWindow.h"
#include "platform/QtShell.h"

#include <QApplication>
#include <QFont>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavoret"));
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPointSize(11);
    QApplication::setFont(font);
    // The argument the family's programs pass ("001") asks for the menu itself.
    kavoret::QtShell shell;
    kavoret::family::ProgramMenuWindow window(
        kavoret::family::rootOfMenuFolder(QCoreApplication::applicationDirPath()), shell);
    window.show();
    return QApplication::exec();
}
