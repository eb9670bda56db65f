// Qt's own texts in Japanese: the buttons of the input box the unlock asks
// with, and of a message box, whatever the computer's locale.
#include "platform/QtDialogs.h"
#include "platform/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

using namespace kavoret;

class tst_QtTranslations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void inputBoxButtonsReadJapanese();
    void messageBoxButtonsReadJapanese();

private:
    QTranslator translator_;
};

void tst_QtTranslations::initTestCase() {
    // An English computer: the translations are loaded all the same.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(installQtJapanese(translator_));
}

void tst_QtTranslations::inputBoxButtonsReadJapanese() {
    QString cancelCaption;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<QInputDialog*>(QApplication::activeModalWidget()));
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        auto* buttons = box->findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        cancelCaption = buttons->button(QDialogButtonBox::Cancel)->text();
        box->reject();
    });
    QtDialogs dialogs;
    QCOMPARE(dialogs.input(QStringLiteral("パスワード"), QStringLiteral("Kavoret")), std::nullopt);
    QCOMPARE(cancelCaption, QStringLiteral("キャンセル"));
}

void tst_QtTranslations::messageBoxButtonsReadJapanese() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));
    const QString yes = box.button(QMessageBox::Yes)->text(); // with its access key
    QVERIFY2(yes.startsWith(u"はい"), qPrintable(yes));
}

QTEST_MAIN(tst_QtTranslations)
#include "tst_qttranslations.moc"
