// The family's program menu: which programs it finds in the root and how it
// starts one (through the shell stand-in).
#include "RecordingShell.h"
#include "family/ProgramMenu.h"
#include "family/ProgramMenuWindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kavoret;
using family::MenuProgram;
using family::ProgramMenuWindow;
using test::RecordingShell;

namespace {

void makeFile(const QString& path, bool executable) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    if (executable)
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
}

} // namespace

class tst_ProgramMenu : public QObject {
    Q_OBJECT
private slots:
    void init();
    void findsEachProgramInItsOwnFolder();
    void rootIsAboveTheMenusFolder();
    void startsTheChosenProgramAndCloses();
    void staysOpenWhenTheProgramCannotStart();
    void saysSoWhenThereIsNoProgram();

private:
    QString root() const { return dir_->path(); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void tst_ProgramMenu::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void tst_ProgramMenu::findsEachProgramInItsOwnFolder() {
    makeFile(root() + QStringLiteral("/kavoret/kavoret"), true);
    makeFile(root() + QStringLiteral("/abc2/abc2"), true);
    // Not programs of the family: the menu itself, a folder without its
    // program, a program file that cannot run, and loose files.
    makeFile(root() + QStringLiteral("/起動/プログラムメニューc.exe"), true);
    makeFile(root() + QStringLiteral("/音フォルダ/音フォルダ"), true);
    makeFile(root() + QStringLiteral("/notes/readme.txt"), false);
    makeFile(root() + QStringLiteral("/word3/word3"), false);
    makeFile(root() + QStringLiteral("/kavoret/libkavoret_network.so"), true);

    const QList<MenuProgram> programs = family::findPrograms(root());
    QCOMPARE(programs.size(), 2);
    QCOMPARE(programs[0].title, QStringLiteral("abc2"));
    QCOMPARE(programs[0].path, root() + QStringLiteral("/abc2/abc2"));
    QCOMPARE(programs[1].title, QStringLiteral("kavoret"));
    QCOMPARE(programs[1].path, root() + QStringLiteral("/kavoret/kavoret"));
}

void tst_ProgramMenu::rootIsAboveTheMenusFolder() {
    QCOMPARE(family::rootOfMenuFolder(QStringLiteral("/srv/school/起動")),
             QStringLiteral("/srv/school"));
}

void tst_ProgramMenu::startsTheChosenProgramAndCloses() {
    makeFile(root() + QStringLiteral("/abc2/abc2"), true);
    makeFile(root() + QStringLiteral("/kavoret/kavoret"), true);
    RecordingShell shell;
    ProgramMenuWindow window(root(), shell);
    window.show();
    auto* list = window.findChild<QListWidget*>(QStringLiteral("programs"));
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1)->text(), QStringLiteral("kavoret"));
    list->setCurrentRow(1);
    auto* start = window.findChild<QPushButton*>(QStringLiteral("start"));
    QVERIFY(start && start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(shell.started.size(), 1);
    QCOMPARE(shell.started.first().program, root() + QStringLiteral("/kavoret/kavoret"));
    QVERIFY(shell.started.first().arguments.isEmpty());
    QVERIFY(!window.isVisible());
}

void tst_ProgramMenu::staysOpenWhenTheProgramCannotStart() {
    makeFile(root() + QStringLiteral("/kavoret/kavoret"), true);
    RecordingShell shell;
    shell.startSucceeds = false;
    ProgramMenuWindow window(root(), shell);
    window.show();
    window.startChosen();
    QCOMPARE(shell.started.size(), 1);
    QVERIFY(window.isVisible());
    auto* message = window.findChild<QLabel*>(QStringLiteral("message"));
    QVERIFY(message);
    QVERIFY2(message->text().contains(QStringLiteral("起動できません")),
             qPrintable(message->text()));

    // The quit button only closes.
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("quit")), Qt::LeftButton);
    QVERIFY(!window.isVisible());
    QCOMPARE(shell.started.size(), 1);
}

void tst_ProgramMenu::saysSoWhenThereIsNoProgram() {
    RecordingShell shell;
    ProgramMenuWindow window(root(), shell);
    window.show();
    QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("start"))->isEnabled());
    QVERIFY(window.findChild<QLabel*>(QStringLiteral("message"))
                ->text()
                .contains(QStringLiteral("見つかりません")));
    window.startChosen();
    QVERIFY(shell.started.isEmpty());
}

QTEST_MAIN(tst_ProgramMenu)
#include "tst_programmenu.moc"
